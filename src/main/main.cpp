// Program entry of corvane: the application frame runs the program on corvane's application class.
#include "rex/app/rex_app.h"

int main(int argc, char** argv) { return rex::RunApp(argc, argv, GetAppFactory()); }
