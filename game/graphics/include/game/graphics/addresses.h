#pragma once
// Guest addresses of the GL-style graphics layer (subsystem 8): its routines, the records it keeps in
// the image, and the records and routines no image address fixes (the subsystem's windows).

#include <cstdint>

namespace game::graphics::addr {

// Device set-up and the frame.
constexpr uint32_t kGraphicsDeviceSetup = 0x82131088;
constexpr uint32_t kPresentFrame = 0x82130D68;
constexpr uint32_t kFrameRender = 0x8212B828;
constexpr uint32_t kSceneRender = 0x8212B3C8;
constexpr uint32_t kDeviceStateBitsSet = 0x8212F028;
constexpr uint32_t kDeviceStateBitsClear = 0x8212F000;
constexpr uint32_t kMainShaderSetup = 0x8212F990;
constexpr uint32_t kTextureCacheReset = 0x82202020;

// The layer's start-up and its sub-initialisers.
constexpr uint32_t kGlInitialize = 0x82130870;
constexpr uint32_t kBlockPoolInit = 0x8212C7A8;
constexpr uint32_t kGlMatrixStacksInit = 0x8212C408;
constexpr uint32_t kGlRenderStateDefaults = 0x82129DE0;
constexpr uint32_t kGlArrayStateDefaults = 0x8212A850;
constexpr uint32_t kGlSmallVertexBufferInit = 0x82128638;
constexpr uint32_t kGlBootShadersInit = 0x8212AD80;
constexpr uint32_t kGlScratchBlockInit = 0x8212A928;
constexpr uint32_t kGlDeviceTableInit = 0x8212C7B8;
constexpr uint32_t kGlScissor = 0x8212E068;

// (allocation callback, free callback): the layer's allocator.
constexpr uint32_t kGlSetAllocHooks = 0x82130478;
// (the layer's data, kGlStaticData): the static construction at program start.
constexpr uint32_t kGlStaticInit = 0x82131468;

// Records in the image. The device block's allocation callbacks and its suspend-mode flag lie where
// the image keeps them; the block's other fields follow in order around them.
constexpr uint32_t kGlDeviceBlock = 0x825580E0;
constexpr uint32_t kGlAllocCallbackCell = 0x82558168;
constexpr uint32_t kGlFreeCallbackCell = 0x8255816C;
constexpr uint32_t kGlSuspendFlag = 0x82558290;
// The argument the image's static initialiser hands to GlStaticInit.
constexpr uint32_t kGlStaticData = 0x82558180;
// The background-colour word of SharedWordSet / SharedWordGet.
constexpr uint32_t kBackgroundColorWord = 0x82B27730;

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F080000;
constexpr uint32_t kGlSwapBuffers = kWindow + 0x0;            // () presents the frame
// Device block and call bracket.
constexpr uint32_t kGlResumeForCall = kWindow + 0x100;        // ()
constexpr uint32_t kGlSuspendAfterCall = kWindow + 0x104;     // ()
constexpr uint32_t kGlEnterSuspendMode = kWindow + 0x108;     // ()
constexpr uint32_t kGlLeaveSuspendMode = kWindow + 0x10C;     // ()
constexpr uint32_t kGlAllocHook = kWindow + 0x110;            // (size, ...) -> block or 0
constexpr uint32_t kGlFreeHook = kWindow + 0x114;             // (block)
constexpr uint32_t kGlFrameTimingCallback = kWindow + 0x118;  // (vertical-blank record)
constexpr uint32_t kGlFrameDelta = kWindow + 0x11C;           // (out word) -> 1 written, 0 not
constexpr uint32_t kGlTransientVertexAlloc = kWindow + 0x120; // (size, offset out or 0) -> space or 0
constexpr uint32_t kSharedWordSet = kWindow + 0x124;          // (word)
constexpr uint32_t kSharedWordGet = kWindow + 0x128;          // (out word)
// Start-up.
constexpr uint32_t kVec3NormalizeInPlace = kWindow + 0x200;   // (three floats)
// Clear, present and deferred release.
constexpr uint32_t kGlClear = kWindow + 0x300;                // (GL mask)
constexpr uint32_t kGlClearImpl = kWindow + 0x304;            // (manager, flags, colour, stencil, f1 depth)
constexpr uint32_t kGlReleaseQueueFlush = kWindow + 0x308;    // ()
constexpr uint32_t kGlReleaseQueueProcess = kWindow + 0x30C;  // (queue)
constexpr uint32_t kGlReleaseQueueLastFlag = kWindow + 0x310; // () -> 0 or 1
// Render-state record and capability switches.
constexpr uint32_t kGlEnable = kWindow + 0x400;               // (cap)
constexpr uint32_t kGlDisable = kWindow + 0x404;              // (cap)
constexpr uint32_t kGlCapabilityImpl = kWindow + 0x408;       // (state, cap, flag)
constexpr uint32_t kGlIsEnabledImpl = kWindow + 0x40C;        // (state, cap) -> enable byte
constexpr uint32_t kGlCullControlBits = kWindow + 0x410;      // (front face, cull mode, enabled) -> 0-6
// Matrix stacks and transforms (floats in f1 onwards).
constexpr uint32_t kGlMatrixMode = kWindow + 0x500;           // (mode)
constexpr uint32_t kGlLoadIdentity = kWindow + 0x504;         // ()
constexpr uint32_t kGlLoadMatrixf = kWindow + 0x508;          // (row-major matrix)
constexpr uint32_t kGlMultMatrixf = kWindow + 0x50C;          // (column-major matrix)
constexpr uint32_t kGlTranslatef = kWindow + 0x510;           // (f1 x, f2 y, f3 z)
constexpr uint32_t kGlFrustum = kWindow + 0x514;              // (f1-f6 left, right, bottom, top, near, far)
constexpr uint32_t kGlFrustumImpl = kWindow + 0x518;          // (matrix, f1-f6)
constexpr uint32_t kGlOrtho = kWindow + 0x51C;                // (f1-f6)
constexpr uint32_t kGlOrthoImpl = kWindow + 0x520;            // (matrix, f1-f6)
constexpr uint32_t kGlOrtho2D = kWindow + 0x524;              // (f1-f4 left, right, bottom, top)
constexpr uint32_t kGlLookAt = kWindow + 0x528;               // (f1-f9 eye, centre, up)
// Client vertex arrays and draws.
constexpr uint32_t kGlVertexPointer = kWindow + 0x600;          // (size, type, stride, pointer)
constexpr uint32_t kGlColorPointer = kWindow + 0x604;           // (size, type, stride, pointer)
constexpr uint32_t kGlTexCoordPointer = kWindow + 0x608;        // (size, type, stride, pointer)
constexpr uint32_t kGlVertexAttribPointer = kWindow + 0x60C;    // (index, size, type, normalized, stride, pointer)
constexpr uint32_t kGlEnableClientState = kWindow + 0x610;      // (array)
constexpr uint32_t kGlDisableClientState = kWindow + 0x614;     // (array)
constexpr uint32_t kGlEnableVertexAttribArray = kWindow + 0x618; // (index)
constexpr uint32_t kGlClientActiveTexture = kWindow + 0x61C;    // (texture)
constexpr uint32_t kGlDrawArrays = kWindow + 0x620;             // (mode, first, count)
constexpr uint32_t kGlArrayPointerImpl = kWindow + 0x624;       // (state, size, type, stride, pointer, slot)
constexpr uint32_t kGlArrayEnableImpl = kWindow + 0x628;        // (state, slot, enable)
constexpr uint32_t kGlClientStateImpl = kWindow + 0x62C;        // (state, array, enable)
constexpr uint32_t kGlClientActiveTextureImpl = kWindow + 0x630; // (state, texture)
constexpr uint32_t kGlPrimitiveToD3D = kWindow + 0x634;         // (mode, count) -> primitive type
constexpr uint32_t kGlDrawArraysImpl = kWindow + 0x638;         // (state, mode, first, count)
constexpr uint32_t kGlCopyClientArrays = kWindow + 0x63C;       // (state, first, count) -> 1 the draw may go out
constexpr uint32_t kGlBindClientArrayStreams = kWindow + 0x640; // (state, 16 ring offsets)
constexpr uint32_t kGlSelectVertexDeclaration = kWindow + 0x644; // (state) -> declaration
// Buffer objects.
constexpr uint32_t kGlGenBuffers = kWindow + 0x700;             // (n, names out)
constexpr uint32_t kGlBindBuffer = kWindow + 0x704;             // (target, name)
constexpr uint32_t kGlBufferData = kWindow + 0x708;             // (target, size, data, usage)
constexpr uint32_t kGlMapBuffer = kWindow + 0x70C;              // (target, access) -> CPU address or 0
constexpr uint32_t kGlUnmapBuffer = kWindow + 0x710;            // (target) -> 1 or 0
constexpr uint32_t kGlBoundBufferRecord = kWindow + 0x714;      // (manager, target) -> record or 0
constexpr uint32_t kGlBoundBufferName = kWindow + 0x718;        // (manager, target) -> name or 0
constexpr uint32_t kGlBufferSubDataImpl = kWindow + 0x71C;      // (manager, target, offset, size, data)
constexpr uint32_t kGlGenBuffersImpl = kWindow + 0x720;         // (manager, n, names out)
constexpr uint32_t kGlBindBufferImpl = kWindow + 0x724;         // (manager, target, name)
constexpr uint32_t kGlBufferDataImpl = kWindow + 0x728;         // (manager, target, size, data, usage)
constexpr uint32_t kGlMapBufferImpl = kWindow + 0x72C;          // (manager, target, access) -> CPU address or 0
constexpr uint32_t kGlUnmapBufferImpl = kWindow + 0x730;        // (manager, target) -> 1 or 0
// Programs and shader state.
constexpr uint32_t kGlGenPrograms = kWindow + 0x800;            // (n, ids out)
constexpr uint32_t kGlBindProgram = kWindow + 0x804;            // (kind, id)
constexpr uint32_t kGlProgramBinary = kWindow + 0x808;          // (kind, size, code)
constexpr uint32_t kGlProgramEnvParameter4fv = kWindow + 0x80C; // (kind, index, four floats)
constexpr uint32_t kGlApplyShaderState = kWindow + 0x810;       // ()
constexpr uint32_t kGlSelectShaderBank = kWindow + 0x814;       // (flag)
constexpr uint32_t kGlGenProgramsImpl = kWindow + 0x818;        // (manager, n, ids out)
constexpr uint32_t kGlProgramBinaryImpl = kWindow + 0x81C;      // (manager, kind, size, code)
constexpr uint32_t kGlProgramEnvParameterImpl = kWindow + 0x820; // (manager, kind, index, four floats)
constexpr uint32_t kGlSelectShaderBankImpl = kWindow + 0x824;   // (manager, flag)
constexpr uint32_t kGlUploadTransformConstants = kWindow + 0x828; // (manager)
constexpr uint32_t kGlUploadVertexConstants = kWindow + 0x82C;  // (manager)
constexpr uint32_t kGlSelectShaders = kWindow + 0x830;          // (manager)
constexpr uint32_t kGlBuildShaderDeclaration = kWindow + 0x834; // (declaration out, pairs, count) -> stride
constexpr uint32_t kDeclTypeForUsage = kWindow + 0x838;         // (usage, usage index) -> type
constexpr uint32_t kDeclTypeSize = kWindow + 0x83C;             // (type) -> bytes
constexpr uint32_t kGlFindConstantInRange = kWindow + 0x840;    // (table, first register, count) -> handle or 0
constexpr uint32_t kGlRealloc = kWindow + 0x844;                // (old block, new size) -> block or 0
// Built-in shaders.
constexpr uint32_t kGlSetupShaders = kWindow + 0x900;           // ()
// What the camera reads of the layer: the state query (the display mode is the primary
// coordinate-space record).
constexpr uint32_t kGlGetFloatv = kWindow + 0xA00;              // (pname, out floats)
// Colour, depth and face state (floats in f1 onwards; the workers take the render state first).
constexpr uint32_t kGlClearColor = kWindow + 0x1000;               // (f1-f4 red, green, blue, alpha)
constexpr uint32_t kGlBlendFuncSeparate = kWindow + 0x1004;        // (source RGB, dest RGB, source alpha, dest alpha)
constexpr uint32_t kGlDepthFunc = kWindow + 0x1008;                // (function)
constexpr uint32_t kGlDepthMask = kWindow + 0x100C;                // (flag)
constexpr uint32_t kGlShadeModel = kWindow + 0x1010;               // (mode)
constexpr uint32_t kGlCullFace = kWindow + 0x1014;                 // (mode)
constexpr uint32_t kGlFrontFace = kWindow + 0x1018;                // (mode)
constexpr uint32_t kGlPolygonOffset = kWindow + 0x101C;            // (f1 factor, f2 units)
constexpr uint32_t kGlClearColorImpl = kWindow + 0x1020;           // (state, f1-f4)
constexpr uint32_t kGlColorMaskImpl = kWindow + 0x1024;            // (state, red, green, blue, alpha bytes)
constexpr uint32_t kGlLogicOpImpl = kWindow + 0x1028;              // (state, opcode)
constexpr uint32_t kGlAlphaFuncImpl = kWindow + 0x102C;            // (state, function, f1 reference)
constexpr uint32_t kGlBlendColorImpl = kWindow + 0x1030;           // (state, f1-f4)
constexpr uint32_t kGlBlendEquationSeparateImpl = kWindow + 0x1034; // (state, RGB mode, alpha mode)
constexpr uint32_t kGlBlendFuncSeparateImpl = kWindow + 0x1038;    // (state, four factors)
constexpr uint32_t kGlClearDepthImpl = kWindow + 0x103C;           // (state, f1 depth)
constexpr uint32_t kGlClearStencilImpl = kWindow + 0x1040;         // (state, value)
constexpr uint32_t kGlDepthFuncImpl = kWindow + 0x1044;            // (state, function)
constexpr uint32_t kGlDepthMaskImpl = kWindow + 0x1048;            // (state, flag)
constexpr uint32_t kGlShadeModelImpl = kWindow + 0x104C;           // (state, mode)
constexpr uint32_t kGlCullFaceImpl = kWindow + 0x1050;             // (state, mode)
constexpr uint32_t kGlFrontFaceImpl = kWindow + 0x1054;            // (state, mode)
constexpr uint32_t kGlPolygonModeImpl = kWindow + 0x1058;          // (state, face, mode)
constexpr uint32_t kGlPolygonOffsetImpl = kWindow + 0x105C;        // (state, f1 factor, f2 units)
constexpr uint32_t kGlCompareToD3D = kWindow + 0x1060;             // (GL comparison) -> 0-7
constexpr uint32_t kGlBlendFactorToD3D = kWindow + 0x1064;         // (GL factor) -> Direct3D blend value
// Viewport, scissor, depth range and state queries.
constexpr uint32_t kGlViewport = kWindow + 0xB00;                 // (x, y, width, height)
constexpr uint32_t kGlViewportImpl = kWindow + 0xB04;             // (state, x, y, width, height)
constexpr uint32_t kGlDepthRangeImpl = kWindow + 0xB08;           // (state, apply, f1 near, f2 far)
constexpr uint32_t kGlScissorImpl = kWindow + 0xB0C;              // (state, x, y, width, height)
constexpr uint32_t kGlGetIntegerv = kWindow + 0xB14;              // (pname, out)
constexpr uint32_t kGlGetBooleanv = kWindow + 0xB18;              // (pname, out)
constexpr uint32_t kGlGetFloatvImpl = kWindow + 0xB1C;            // (state, pname, out)
constexpr uint32_t kGlGetIntegervImpl = kWindow + 0xB20;          // (state, pname, out)
// Fixed-function lights, material and light model.
constexpr uint32_t kGlLightfv = kWindow + 0xC00;                  // (light, pname, values)
constexpr uint32_t kGlMaterialfv = kWindow + 0xC04;               // (face, pname, values)
constexpr uint32_t kGlMaterialf = kWindow + 0xC08;                // (face, pname, f1 value)
constexpr uint32_t kGlLightModelfv = kWindow + 0xC0C;             // (pname, values)
constexpr uint32_t kGlLightImpl = kWindow + 0xC10;                // (state, light, pname, values)
constexpr uint32_t kGlMaterialImpl = kWindow + 0xC14;             // (state, face, pname, values)
constexpr uint32_t kGlLightModelImpl = kWindow + 0xC18;           // (state, pname, values)
// Fog, point and line state.
constexpr uint32_t kGlFogImpl = kWindow + 0xD00;                  // (state, pname, words)
constexpr uint32_t kGlLineWidthImpl = kWindow + 0xD04;            // (state, f1 width)
constexpr uint32_t kGlPointSizeImpl = kWindow + 0xD08;            // (state, f1 size)
constexpr uint32_t kGlPointParameterImpl = kWindow + 0xD0C;       // (state, pname, words)
constexpr uint32_t kGlCoordReplaceImpl = kWindow + 0xD10;         // (state, unit, flag)
// Attribute stack: the workers re-apply one group from a source laid out like the record.
constexpr uint32_t kGlPushAttrib = kWindow + 0xE00;               // (mask)
constexpr uint32_t kGlPopAttrib = kWindow + 0xE04;                // ()
constexpr uint32_t kGlPushAttribImpl = kWindow + 0xE08;           // (state, mask)
constexpr uint32_t kGlPopAttribImpl = kWindow + 0xE0C;            // (state)
constexpr uint32_t kGlRestoreEnableGroup = kWindow + 0xE10;       // (state, source)
constexpr uint32_t kGlRestorePointGroup = kWindow + 0xE14;        // (state, source)
constexpr uint32_t kGlRestorePolygonGroup = kWindow + 0xE18;      // (state, source)
constexpr uint32_t kGlRestoreLightingGroup = kWindow + 0xE1C;     // (state, source)
constexpr uint32_t kGlRestoreFogGroup = kWindow + 0xE20;          // (state, source)
constexpr uint32_t kGlRestoreDepthGroup = kWindow + 0xE24;        // (state, source)
constexpr uint32_t kGlRestoreViewportGroup = kWindow + 0xE28;     // (state, source)
constexpr uint32_t kGlRestoreColorBufferGroup = kWindow + 0xE2C;  // (state, source)
constexpr uint32_t kGlRestoreScissorGroup = kWindow + 0xE30;      // (state, source)
// Render-state defaults: each writes its group's defaults into the record and applies them.
constexpr uint32_t kGlPointDefaults = kWindow + 0xF00;            // (state)
constexpr uint32_t kGlLightingDefaults = kWindow + 0xF04;         // (state)
constexpr uint32_t kGlViewportDefaults = kWindow + 0xF08;         // (state)
constexpr uint32_t kGlColorBufferDefaults = kWindow + 0xF0C;      // (state)
constexpr uint32_t kGlScissorDefaults = kWindow + 0xF10;          // (state)
// Texture names, bindings and units.
constexpr uint32_t kGlGenTextures = kWindow + 0x1100;             // (n, names out)
constexpr uint32_t kGlDeleteTextures = kWindow + 0x1104;          // (n, names)
constexpr uint32_t kGlBindTexture = kWindow + 0x1108;             // (target, name)
constexpr uint32_t kGlActiveTexture = kWindow + 0x110C;           // (GL_TEXTURE0 + unit)
constexpr uint32_t kGlGenTexturesImpl = kWindow + 0x1110;         // (manager, n, names out)
constexpr uint32_t kGlDeleteTexturesImpl = kWindow + 0x1114;      // (manager, n, names)
constexpr uint32_t kGlBindTextureImpl = kWindow + 0x1118;         // (manager, target, name)
constexpr uint32_t kGlTextureSlotForTarget = kWindow + 0x111C;    // (manager, target) -> slot address or 0
constexpr uint32_t kGlTextureApplyToUnit = kWindow + 0x1120;      // (manager, unit, record or 0)
constexpr uint32_t kGlTextureUnsetFromUnit = kWindow + 0x1124;    // (manager, unit, record or 0) -> 1 changed, 0 not
constexpr uint32_t kGlTextureReapplyUnit = kWindow + 0x1128;      // (manager)
// Texture images and formats. GlTexImage2D's ninth argument and GlTexImageImpl's ninth to eleventh
// lie in the caller's argument area.
constexpr uint32_t kGlTexImage2D = kWindow + 0x1200;              // (target, level, internal format, width, height, border, format, type, pixels)
constexpr uint32_t kGlCompressedTexImage2D = kWindow + 0x1204;    // (target, level, internal format, width, height, border, size, data)
constexpr uint32_t kGlTexImageImpl = kWindow + 0x1208;            // (manager, target, level, internal format, width, height, border, format, type, pixels, size)
// Texture parameters and environment.
constexpr uint32_t kGlTexParameterf = kWindow + 0x1300;           // (target, pname, f1 value)
constexpr uint32_t kGlTexParameteri = kWindow + 0x1304;           // (target, pname, value)
constexpr uint32_t kGlTexParameterv = kWindow + 0x1308;           // (target, pname, values)
constexpr uint32_t kGlTexParameterImpl = kWindow + 0x130C;        // (manager, target, pname, values)
constexpr uint32_t kGlWrapToD3D = kWindow + 0x1310;               // (GL wrap) -> address mode or -1
constexpr uint32_t kGlTextureUpdatePointAlternate = kWindow + 0x1314; // (manager, record)
constexpr uint32_t kGlTexEnvf = kWindow + 0x1318;                 // (target, pname, f1 value)
constexpr uint32_t kGlTexEnvi = kWindow + 0x131C;                 // (target, pname, value)
constexpr uint32_t kGlTexEnvImpl = kWindow + 0x1320;              // (manager, target, pname, values)
// Framebuffer objects.
constexpr uint32_t kGlGenFramebuffers = kWindow + 0x1400;         // (n, names out)
constexpr uint32_t kGlDeleteFramebuffers = kWindow + 0x1404;      // (n, names)
constexpr uint32_t kGlBindFramebuffer = kWindow + 0x1408;         // (target, name)
constexpr uint32_t kGlFramebufferTexture2D = kWindow + 0x140C;    // (target, attachment, texture target, name, level)
constexpr uint32_t kGlCheckFramebufferStatus = kWindow + 0x1410;  // (target) -> 0x8CD5
constexpr uint32_t kGlFramebufferOptions = kWindow + 0x1414;      // (name, render width, render height, options)
constexpr uint32_t kGlCreateFramebufferSurfaces = kWindow + 0x1418; // (manager, record, render width, render height)
constexpr uint32_t kGlComputeTileRects = kWindow + 0x141C;        // (record)
constexpr uint32_t kGlResolveAttachment = kWindow + 0x1420;       // (manager, flags, record, slot)

// No image address fixes these records; they take the subsystem's data window (laid out by the
// *_layout.h headers beside this one).
constexpr uint32_t kDataWindow = 0x7C800000;
constexpr uint32_t kGlRenderState = kDataWindow + 0x0;
constexpr uint32_t kGlAttribStack = kDataWindow + 0x800;
constexpr uint32_t kGlMatrixState = kDataWindow + 0x6000;
constexpr uint32_t kGlFramebufferManager = kDataWindow + 0x6400;
constexpr uint32_t kGlReleaseQueue = kDataWindow + 0xE000;
constexpr uint32_t kGlDeviceTable = kDataWindow + 0x1D000;
constexpr uint32_t kGlBlockPool = kDataWindow + 0x1D800;
constexpr uint32_t kGlVertexArrayState = kDataWindow + 0x1D900;
constexpr uint32_t kGlShaderManager = kDataWindow + 0x1DC00;
constexpr uint32_t kGlMatrixScratch = kDataWindow + 0x1E400;      // 16 floats: GlLoadMatrixf's transpose
constexpr uint32_t kGlProjectionScratch = kDataWindow + 0x1E440;  // 16 floats: the projection builders'
constexpr uint32_t kGlNoDeviceNoted = kDataWindow + 0x1E480;      // byte: a call without a device was logged
constexpr uint32_t kGlPresentWaitGiveUps = kDataWindow + 0x1E484; // presents that stopped waiting for the platform
constexpr uint32_t kGlRingFullNoted = kDataWindow + 0x1E488;      // byte: a draw skipped for a full ring was logged
constexpr uint32_t kGlClientDataNoted = kDataWindow + 0x1E489;    // byte: a draw skipped for unreadable arrays was logged
constexpr uint32_t kGlLastBoundBuffer = kDataWindow + 0x1E490;    // the buffer record GlBindBuffer bound last, or 0
// The change flags beside the render state that the lighting, material and fog setters raise: the
// material flag, two fog flags, then two sets of eight per-light flags (bytes).
constexpr uint32_t kGlMaterialChanged = kDataWindow + 0x1E4A0;
constexpr uint32_t kGlFogChanged = kDataWindow + 0x1E4A1;         // 2 bytes
constexpr uint32_t kGlLightChangedA = kDataWindow + 0x1E4A4;      // 8 bytes
constexpr uint32_t kGlLightChangedB = kDataWindow + 0x1E4AC;      // 8 bytes
constexpr uint32_t kGlLightScratch = kDataWindow + 0x1E4C0;       // 16 floats: the light setter's transpose
// Constants of the game's data whose values the layer leaves open (laid by the subsystem's image data).
constexpr uint32_t kGlClearColorScale = kDataWindow + 0x1E500;    // f32: pending-clear colour per byte step
constexpr uint32_t kGlProjectionFactor = kDataWindow + 0x1E504;   // f32: the 2 of the projections
constexpr uint32_t kGlChannelScale = kDataWindow + 0x1E508;       // f32: a colour channel of 1.0 on the 8-bit scale
constexpr uint32_t kGlDepthBiasScale = kDataWindow + 0x1E50C;     // f32: polygon-offset units to depth bias
constexpr uint32_t kGlFogEpsilon = kDataWindow + 0x1E510;         // f32: the smallest fog range divided by
constexpr uint32_t kGlSpotCutoffFactor = kDataWindow + 0x1E514;   // f32: spot cutoff to the cosine's argument
constexpr uint32_t kGlDefaultPointSizeMax = kDataWindow + 0x1E518; // f32
constexpr uint32_t kGlDefaultAmbient = kDataWindow + 0x1E51C;     // f32: light-model and material ambient level
constexpr uint32_t kGlDefaultDiffuse = kDataWindow + 0x1E520;     // f32: material diffuse level
constexpr uint32_t kGlDefaultSpotCutoff = kDataWindow + 0x1E524;  // f32
constexpr uint32_t kGlPixelBufferTag = kDataWindow + 0x1E540;     // text: heap label of pixel-buffer storage
constexpr uint32_t kGlTextureMemoryTag = kDataWindow + 0x1E560;   // text: heap label of texture memory the layer sets up
// The game's data for the built-in shaders: pointers to the six source texts (vertex 0, pixel 0,
// vertex 1, pixel 1, vertex 2, pixel 2), to the two boot texts (vertex, pixel), to the entry-point
// name and to the two constant names the vertex-program load looks up; and the boot declaration's
// element list (up to 16 elements).
constexpr uint32_t kGlShaderSources = kDataWindow + 0x1E600;
constexpr uint32_t kGlBootShaderSources = kDataWindow + 0x1E618;
constexpr uint32_t kGlShaderEntryPoint = kDataWindow + 0x1E620;
constexpr uint32_t kGlBuiltinConstantNames = kDataWindow + 0x1E624;
constexpr uint32_t kGlBootDeclarationElements = kDataWindow + 0x1E640;
constexpr uint32_t kGlBufferManager = kDataWindow + 0x20000;
// The texture manager (3.2 MiB) is larger than the window: it takes 0x7E100000-0x7E4FFFFF.
constexpr uint32_t kGlTextureManager = 0x7E100000;


// ---- The 2D services: coordinate spaces, fonts and text, the texture cache, the join-aware message
// box and the voice-chat record. Routines and records the image fixes:
constexpr uint32_t kFontSetInstance = 0x82134F88;      // () -> the font set
constexpr uint32_t kFontRefBind = 0x82135650;          // (ref, font number)
constexpr uint32_t kFontRefInit = 0x82135850;          // (ref) -> ref
constexpr uint32_t kTextDrawRecordInit = 0x82135A68;   // (record)
constexpr uint32_t kCoordSpacePrimary = 0x82136AA0;    // () -> primary record
constexpr uint32_t kCoordSpaceSecondary = 0x82136AB0;  // () -> secondary record
constexpr uint32_t kCoordSpaceSelect = 0x82136B60;     // (primary index, secondary index)
constexpr uint32_t kFontSetDestroyAtExit = 0x824FD8F0; // () the font set's at-exit destruction
constexpr uint32_t kFontSetConstruct = 0x82134B38;      // (set)
constexpr uint32_t kFontSetFreeEntries = 0x821349A0;    // (the set's fonts) frees fonts 7 down to 0
// Object initialisers (their slots in the object initialiser table): the default font reference
// bound to font 0, and the secondary coordinate-space record copied from the primary one.
constexpr uint32_t kDefaultFontRefInitialiser = 0x824FAB68;
constexpr uint32_t kDefaultFontRefInitialiserSlot = 14;
constexpr uint32_t kCoordSpaceSecondaryInitialiser = 0x824FAB78;
constexpr uint32_t kCoordSpaceSecondaryInitialiserSlot = 15;
constexpr uint32_t kFontSizeLocalizedFactor = 0x82002410;  // f32: the width factor of localized sizes
constexpr uint32_t kCoordSpaceTable = 0x82002420;      // 16 entries of 12 bytes
constexpr uint32_t kDefaultFontRef = 0x825004E0;
constexpr uint32_t kCoordSpacePrimaryRecord = 0x82500518;
constexpr uint32_t kCoordSpaceSecondaryRecord = 0x82500538;
constexpr uint32_t kFontSet = 0x82B27738;
constexpr uint32_t kFontSetGuard = 0x82B27994;         // word: bit 0 set once the set is built
constexpr uint32_t kTextureCachePointer = 0x833F32EC;  // the cache, 0 outside its life
// Routines without an image address.
constexpr uint32_t kCoordSpaceGet = kWindow + 0x1500;        // (out record, index) -> out
constexpr uint32_t kCoordSpaceScale = kWindow + 0x1504;      // (out 2 f32, a, b)
constexpr uint32_t kCoordSpaceMapPoint = kWindow + 0x1508;   // (out 2 f32, a, in 2 f32, b)
constexpr uint32_t kFontSetEntry = kWindow + 0x1514;         // (n) -> entry
constexpr uint32_t kFontSetAssignEntry = kWindow + 0x1518;   // (set, entry, font, proportional request) -> entry
constexpr uint32_t kFontRecordInitGrid = kWindow + 0x151C;   // (font, image id, gw, gh, cw, ch, numerator, denominator); file id in the argument area
constexpr uint32_t kFontGlyphAt = kWindow + 0x1520;          // (font, code) -> glyph record
constexpr uint32_t kFontSetLoadStart = kWindow + 0x1524;     // ()
constexpr uint32_t kFontSetPoll = kWindow + 0x1528;          // () -> 1 while loading
constexpr uint32_t kFontSetRelease = kWindow + 0x152C;       // ()
constexpr uint32_t kFontFileReadRecord = kWindow + 0x1530;   // (out 28 bytes, file data, offset) -> out
constexpr uint32_t kTextRecordSetPosition = kWindow + 0x1540;  // (record, box 4 f32, space)
constexpr uint32_t kTextRecordSetCell = kWindow + 0x1544;    // (record, space; f1 column, f2 row)
constexpr uint32_t kSpriteQueueDraw = kWindow + 0x1548;      // (record, rect 4 f32, space)
constexpr uint32_t kFontRefInitKind = kWindow + 0x154C;      // (ref, n) -> ref
constexpr uint32_t kFontRefInitSized = kWindow + 0x1550;     // (ref, n; f1 width, f2 height) -> ref
constexpr uint32_t kFontRefSelectVariant = kWindow + 0x1554; // (ref, selector) -> variant
constexpr uint32_t kFontRefGetWidth = kWindow + 0x1558;      // (ref) -> f1
constexpr uint32_t kFontRefSetSize = kWindow + 0x155C;       // (ref; f1 width, f2 height)
constexpr uint32_t kFontRefSetSizeLocalized = kWindow + 0x1560;  // (ref; f1 size)
constexpr uint32_t kFontRefScaledTightCells = kWindow + 0x1564;  // (ref) -> 1/0
constexpr uint32_t kGlyphInfoGet = kWindow + 0x1570;         // (out, ref, code) -> out
constexpr uint32_t kGlyphQuadAppend = kWindow + 0x1574;      // (vertex list, flags, pen 2 f32, glyph info, colour)
constexpr uint32_t kTextLayoutLine = kWindow + 0x1578;       // (out 2 f32, record, flags, start, end) -> out
constexpr uint32_t kTextMeasureLine = kWindow + 0x157C;      // (out 2 f32, record, start, end; f1 wrap) -> out
constexpr uint32_t kTextOutput = kWindow + 0x1580;           // (record, flags, text, count)
constexpr uint32_t kTextOutputUtf8 = kWindow + 0x1584;       // (record, flags, text, length)
constexpr uint32_t kTextVPrintf = kWindow + 0x1588;          // (record, flags, format, va_list) -> length
constexpr uint32_t kTextPrintfDefault = kWindow + 0x158C;    // (record, format, ...) -> length
constexpr uint32_t kTextPrintfFlags = kWindow + 0x1590;      // (record, flags, format, ...) -> length
constexpr uint32_t kTextMeasure = kWindow + 0x1594;          // (out, record, text, length; f1 wrap) -> out
constexpr uint32_t kTextMeasureWide = kWindow + 0x1598;      // (out, record, text, count; f1 wrap) -> out
constexpr uint32_t kTextureCacheInit = kWindow + 0x1600;     // ()
constexpr uint32_t kTextureCacheShutdown = kWindow + 0x1604; // ()
constexpr uint32_t kTexCacheAcquire = kWindow + 0x1608;      // (key, format, width, height, pixels, bytes) -> entry or 0
constexpr uint32_t kTexCacheCreate = kWindow + 0x160C;       // (cache, key, target, format, width, height, max level, pixels) -> entry or 0
constexpr uint32_t kTexCacheRelease = kWindow + 0x1610;      // (entry or 0)
constexpr uint32_t kTexCacheReleaseList = kWindow + 0x1614;  // (vector of entries)
constexpr uint32_t kTexCacheFindOrAdd = kWindow + 0x1618;    // (cache, key) -> entry or 0
constexpr uint32_t kTexCacheSetSampling = kWindow + 0x161C;  // (target, max level)
constexpr uint32_t kTexUploadImage = kWindow + 0x1620;       // (entry or 0, pixels) -> 0 or -1
constexpr uint32_t kTexCacheAcquireDds = kWindow + 0x1624;   // (cache, key, file, bytes) -> entry or 0
constexpr uint32_t kTexCacheLoadArchive = kWindow + 0x1628;  // (key vector, archive, entry vector)
constexpr uint32_t kJoinAwareMessageBoxStart = kWindow + 0x1700;   // (box) -> 1
constexpr uint32_t kJoinAwareMessageBoxUpdate = kWindow + 0x1704;  // (box) -> 1 ends it
constexpr uint32_t kJoinAwareMessageBoxEnd = kWindow + 0x1708;     // (box) -> 1
constexpr uint32_t kJoinAwareMessageBoxDraw = kWindow + 0x170C;    // (box)
constexpr uint32_t kVoiceChatRecordInit = kWindow + 0x1780;      // (record)
constexpr uint32_t kVoiceChatEngineRelease = kWindow + 0x1784;   // (record)
// Data of the 2D services without an image address. The coordinate-space state's word and the
// pointer to the word it copies; the centring factor; the fixed default glyph (six
// bytes); the font data file's path and label; the 128 character-class words of the layout.
constexpr uint32_t kCoordSpaceWord = kDataWindow + 0x1F100;
constexpr uint32_t kCoordSpaceWordSource = kDataWindow + 0x1F104;
constexpr uint32_t kCentringFactor = kDataWindow + 0x1F108;  // f32 K: a size times K is its centre
constexpr uint32_t kDefaultGlyph = kDataWindow + 0x1F120;
constexpr uint32_t kFontFilePath = kDataWindow + 0x1F130;   // text, 16 characters
constexpr uint32_t kFontFileLabel = kDataWindow + 0x1F150;  // text
constexpr uint32_t kCharClassTable = kDataWindow + 0x1F200; // 128 u16, bit 0x0008 printable
// The join-aware message box: the one global box is the top level's GlobalTask322C (188 bytes, built by
// its start-up initialiser, class table top_level::addr::kGlobalTask322CVtable); screens open, close and
// watch it with GlobalTask322CBegin, GlobalTask322CStop and GlobalTask322CAlive. The game's constants it
// uses: the base's float parameter, the icon's x and y offsets from the box's anchor.
constexpr uint32_t kJoinAwareMessageBoxMargin = kDataWindow + 0x1F4C0;   // f32
constexpr uint32_t kJoinAwareMessageBoxIconX = kDataWindow + 0x1F4C4;    // f32
constexpr uint32_t kJoinAwareMessageBoxIconY = kDataWindow + 0x1F4C8;    // f32

}  // namespace game::graphics::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace gfx = graphics::addr;
}  // namespace game
