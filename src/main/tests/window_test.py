#!/usr/bin/python3
"""corvane as a person runs it: the built program in a fresh folder with the sample game data, its
window in a real X server (Xvfb) on the software Vulkan driver, its sound on SDL's disk audio driver.
The test waits until the title shows, compares a screenshot of the window with what the sample makes
the title draw, finds the title's music in what SDL played, opens the settings overlay with F4 and sees
it drawn over the title, then closes the window as a window manager would and expects the process to
end with status 0 within two seconds, its log complete.

window_test.py PROGRAM PLUGIN ASSETS [SLOWER]

SLOWER multiplies the time the title may take to show (a sanitizer build runs the game slower). The
program's sanitizers, where it was built with them, stop it at their first report; any report in its
output fails the test.
"""
import ctypes
import gzip
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image, ImageGrab

# What the sample's title shows (src/sample_data/include/sample_data/sample_data.h): its background
# word's red, green and blue, and the overlay frame's picture: the sprite (16 x 8 texels) of asset set
# 3 at (320, 200) of the 1280 x 720 coordinate space, scaled 40 times.
BACKGROUND = (0x20, 0x40, 0x60)
PICTURE_SET = 3
PICTURE = (320, 200, 16 * 40, 8 * 40)
WINDOW = (1280, 720)
TITLE_SECONDS = 180     # the load runs about a thousand frames; a loaded machine draws slower
OVERLAY_SECONDS = 20
EXIT_SECONDS = 2.0
# What SDL plays: the runtime's driver opens the device as 48 kHz, six interleaved channels of native
# 32-bit floats and lets SDL change none of it, so the disk driver writes exactly that. The sample's
# title music is a 2 s tone of 440 Hz (src/sample_data): the machine's program starts it as the load
# brings the machine up, before the title shows, so the whole file is searched for it.
AUDIO_RATE = 48000
AUDIO_CHANNELS = 6
TONE_HZ = 440.0
TONE_TOLERANCE_HZ = 3.0
TONE_SECONDS = 1.0      # the stretch analysed, inside the tone
AUDIO_SECONDS = 60      # how long after the title the music may still take to come


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


# ---- the sample's texture, decoded without the project ----

def farc_members(data):
    """The members of an archive: 'FArC' (each member gzip-compressed) or 'FArc' (plain)."""
    magic = data[:4]
    directory_size, = struct.unpack(">I", data[4:8])
    at, end, members = 12, 8 + directory_size, {}
    while at < end:
        name_end = data.index(b"\0", at)
        name = data[at:name_end].decode()
        at = name_end + 1
        if magic == b"FArC":
            offset, packed, size = struct.unpack(">III", data[at:at + 12])
            members[name] = gzip.decompress(data[offset:offset + packed])
            at += 12
        elif magic == b"FArc":
            offset, size = struct.unpack(">II", data[at:at + 8])
            members[name] = data[offset:offset + size]
            at += 8
        else:
            fail("not an archive: %r" % magic)
    return members


def set_archive(assets, key):
    """The archive file of an asset set, by its key, from the asset-set table."""
    table = open(os.path.join(assets, "table.bin"), "rb").read()
    count, records = struct.unpack(">II", table[:8])
    for k in range(count):
        set_key, _, second, _, _ = struct.unpack(">IIIII", table[records + 20 * k:records + 20 * k + 20])
        if set_key == key:
            return os.path.join(assets, "sets", table[second:table.index(b"\0", second)].decode())
    fail("the asset-set table has no set %d" % key)


def picture_colour(assets):
    members = farc_members(open(set_archive(assets, PICTURE_SET), "rb").read())
    textures = farc_members(members["textures"])
    texture = Image.open(io.BytesIO(textures["t0.dds"])).convert("RGB")
    colours = set(texture.getdata())
    if len(colours) != 1:
        fail("the sample's texture has %d colours, not one" % len(colours))
    return colours.pop()


def expected_title(assets):
    image = Image.new("RGB", WINDOW, BACKGROUND)
    x, y, w, h = PICTURE
    image.paste(picture_colour(assets), (x, y, x + w, y + h))
    return image


# ---- the X server ----

class X11:
    """Just enough of Xlib to close a window as a window manager does."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            fail("cannot open the X display " + display)

    def close_window(self, window):
        event = (ctypes.c_long * 24)()
        message = X11.ClientMessage.from_buffer(event)
        message.type = 33  # ClientMessage
        message.send_event = 1
        message.display = self.display
        message.window = window
        message.message_type = self.lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = self.lib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        message.data[1] = 0  # CurrentTime
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.lib.XFlush(self.display)

    def __del__(self):
        if getattr(self, "display", None):
            self.lib.XCloseDisplay(self.display)


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def find_window(display, pid, deadline):
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid), "--name", "Corvane"],
                               env=dict(os.environ, DISPLAY=display), capture_output=True, text=True, timeout=30)
        if found.returncode == 0 and found.stdout.split():
            return int(found.stdout.split()[0])
        time.sleep(0.2)
    fail("the program's window never appeared")


def window_box(display, window):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", str(window)], env=dict(os.environ, DISPLAY=display),
                              capture_output=True, text=True, check=True).stdout
    x, y = map(int, re.search(r"Position: (\d+),(\d+)", geometry).groups())
    w, h = map(int, re.search(r"Geometry: (\d+)x(\d+)", geometry).groups())
    return x, y, x + w, y + h


def screenshot(display, box):
    return ImageGrab.grab(bbox=box, xdisplay=display).convert("RGB")


def differences(image, expected):
    wrong = [(x, y) for y in range(expected.height) for x in range(expected.width)
             if image.getpixel((x, y)) != expected.getpixel((x, y))]
    described = ", ".join("(%d,%d) %s not %s" % (x, y, image.getpixel((x, y)), expected.getpixel((x, y)))
                          for x, y in wrong[:4])
    return len(wrong), described


# ---- what SDL played ----

def played(path):
    """The disk driver's file as frames x channels (whole frames only)."""
    samples = numpy.fromfile(path, dtype=numpy.float32) if os.path.exists(path) else numpy.zeros(0, numpy.float32)
    frames = len(samples) // AUDIO_CHANNELS
    return samples[:frames * AUDIO_CHANNELS].reshape(frames, AUDIO_CHANNELS)


def find_tone(frames):
    """The dominant frequency of the first loud stretch of front left, with the stretch's peak level;
    None while no stretch of TONE_SECONDS is loud."""
    left = frames[:, 0].astype(numpy.float64)
    loud = numpy.flatnonzero(numpy.abs(left) > 0.01)
    length = int(TONE_SECONDS * AUDIO_RATE)
    if len(loud) == 0 or loud[0] + length > len(left):
        return None
    stretch = left[loud[0]:loud[0] + length]
    spectrum = numpy.abs(numpy.fft.rfft(stretch * numpy.hanning(length)))
    return numpy.argmax(spectrum) * AUDIO_RATE / length, float(numpy.max(numpy.abs(stretch)))


def wait_for(deadline, take, accept, process):
    """Takes and checks until accepted, the deadline passes or the process has ended."""
    last = None
    while time.monotonic() < deadline:
        ended = process.poll() is not None
        last = take()
        if accept(last):
            return last, True
        if ended:
            break
        time.sleep(0.25)
    return last, False


def fail_if_ended(process, folder, when):
    if process.poll() is not None:
        fail("the program ended (status %d) %s:\n%s" %
             (process.returncode, when, open(os.path.join(folder, "output.txt"), errors="replace").read()[-4000:]))


SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                     "runtime error:")


def main():
    program, plugin, assets = sys.argv[1:4]
    slower = float(sys.argv[4]) if len(sys.argv) > 4 else 1.0
    folder = tempfile.mkdtemp(prefix="corvane_window_")
    server = corvane = None
    try:
        for f in (program, plugin):
            shutil.copy2(f, folder)
        shutil.copytree(assets, os.path.join(folder, "assets"))
        # The frame is 1280 x 720: a window of that size shows it pixel for pixel.
        with open(os.path.join(folder, "corvane.ini"), "w") as ini:
            ini.write("[Display]\nresolution = %dx%d\n" % WINDOW)
        log = os.path.join(folder, "corvane.log")
        server, display = start_xvfb()
        # The software Vulkan driver's own races are not the program's.
        suppressions = os.path.join(folder, "tsan.supp")
        with open(suppressions, "w") as supp:
            supp.write("race:libvulkan_lvp.so\n")
        audio = os.path.join(folder, "audio.raw")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder, "DISPLAY": display,
               "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio, "XDG_RUNTIME_DIR": folder,
               "ASAN_OPTIONS": "halt_on_error=1", "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
               "TSAN_OPTIONS": "halt_on_error=1:suppressions=" + suppressions}
        output = open(os.path.join(folder, "output.txt"), "w")
        corvane = subprocess.Popen([os.path.join(folder, os.path.basename(program)), "--log_file=" + log],
                                   cwd=folder, env=env, stdout=output, stderr=subprocess.STDOUT)
        window = find_window(display, corvane.pid, time.monotonic() + 60)
        box = window_box(display, window)
        if (box[2] - box[0], box[3] - box[1]) != WINDOW:
            fail("the window is %dx%d, not the %dx%d the settings ask for" % (box[2] - box[0], box[3] - box[1], *WINDOW))

        # The title, pixel for pixel.
        expected = expected_title(assets)
        title, shown = wait_for(time.monotonic() + TITLE_SECONDS * slower, lambda: screenshot(display, box),
                                lambda image: image.tobytes() == expected.tobytes(), corvane)
        if not shown:
            title.save(os.path.join(tempfile.gettempdir(), "corvane_window_title.png"))
            fail_if_ended(corvane, folder, "before the title showed")
            fail("the title never showed: %d pixels differ: %s" % differences(title, expected))

        # The title's music in what SDL played: a tone of 440 Hz, and never a sample that is not a
        # number.
        frames, tone = wait_for(time.monotonic() + AUDIO_SECONDS * slower, lambda: played(audio),
                                lambda f: find_tone(f) is not None, corvane)
        if not numpy.all(numpy.isfinite(frames)):
            fail("SDL played %d samples that are not numbers" % numpy.count_nonzero(~numpy.isfinite(frames)))
        if not tone:
            fail_if_ended(corvane, folder, "before the title's music played")
            fail("the title's music never played: %.1f s of output, peak %.4f" %
                 (len(frames) / AUDIO_RATE, float(numpy.max(numpy.abs(frames), initial=0.0))))
        frequency, peak = find_tone(frames)
        if abs(frequency - TONE_HZ) > TONE_TOLERANCE_HZ:
            fail("the title's music plays at %.1f Hz, not %.0f Hz" % (frequency, TONE_HZ))

        # F4 opens the settings overlay over the running title: a window of the overlay's own colours
        # appears, and the title goes on around it.
        subprocess.run(["xdotool", "key", "--window", str(window), "F4"], env=dict(os.environ, DISPLAY=display),
                       check=True)
        def overlay_drawn(image):
            count, _ = differences(image, expected)
            return count > 5000
        overlay, drawn = wait_for(time.monotonic() + OVERLAY_SECONDS * slower, lambda: screenshot(display, box),
                                  overlay_drawn, corvane)
        if not drawn:
            fail_if_ended(corvane, folder, "before F4's overlay showed")
            fail("F4 drew no overlay: %d pixels differ from the title" % differences(overlay, expected)[0])
        x, y, w, h = PICTURE
        if overlay.getpixel((x + w - 2, y + h - 2)) != expected.getpixel((x + w - 2, y + h - 2)):
            fail("the title's picture is gone under the overlay")
        foreign = set(overlay.getdata()) - set(expected.getdata())
        if len(foreign) < 3:
            fail("the overlay brought only %d colours of its own" % len(foreign))

        # Closing the window ends the title and the process.
        closed_at = time.monotonic()
        X11(display).close_window(window)
        try:
            status = corvane.wait(timeout=EXIT_SECONDS * slower)
        except subprocess.TimeoutExpired:
            fail("the program was still running %.1f s after its window was closed" % (EXIT_SECONDS * slower))
        took = time.monotonic() - closed_at
        if status != 0:
            fail("the program ended with status %d after its window was closed" % status)
        text = open(log, errors="replace").read()
        if "the window was closed; ending the title" not in text.splitlines()[-1]:
            fail("the log does not end with the close: %r" % text.splitlines()[-1:])
        for never in ("is not built yet", "where no function is registered", "NO PRECOMPILED SHADER"):
            if never in text:
                line = next(l for l in text.splitlines() if never in l)
                fail("the run logged: " + line)
        output.close()
        printed = open(os.path.join(folder, "output.txt"), errors="replace").read()
        for report in SANITIZER_REPORTS:
            if report in printed:
                fail("a sanitizer reported:\n" + printed[printed.index(report):][:4000])
        print("PASS: title shown, its music played (%.1f Hz, peak %.3f), overlay drawn, closed in %.2f s with "
              "status 0" % (frequency, peak, took), flush=True)
    finally:
        if corvane and corvane.poll() is None:
            corvane.kill()
            corvane.wait()
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
