// Program entry of corvane: the modules are connected, then the application frame runs the program on
// corvane's application class.
#include "main/host_wiring.h"
#include "rex/app/rex_app.h"

int main(int argc, char** argv) {
  corvane::ConnectHost();
  return rex::RunApp(argc, argv, GetAppFactory());
}
