// Corvane: monitors and controls a fleet of networked two-channel power amplifiers.
//
// This executable holds the headless application and links only Qt Core and Network. With
// `--service` it runs the application as a system service; otherwise it loads the window from
// the module beside it (or where the package installs it) and runs that. The widget and GUI
// libraries are linked by the module alone, so a service never maps them: a machine without a
// display or its libraries runs it, and it costs no memory of theirs.
#include "app/service.h"

#include <QCoreApplication>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The folder of this executable, with a trailing separator.
std::string programFolder(const char* argv0) {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  path = n > 0 ? path.substr(0, std::size_t(n)) : std::string(argv0);
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

int runWindow(int argc, char** argv) {
  const std::string folder = programFolder(argv[0]);
  // Beside the program (a build, a portable copy) first, then where the package puts it.
  std::string error;
  for (const std::string& path :
       {folder + CORVANE_WINDOW_MODULE, folder + CORVANE_INSTALLED_WINDOW + CORVANE_WINDOW_MODULE}) {
    // Never closed: the window's code runs until the process ends.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) {
      error += std::string(::dlerror()) + "\n";
      continue;
    }
    using Entry = int (*)(int, char**);
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "corvane_window_main"));
    if (entry != nullptr) return entry(argc, argv);
    error += path + ": no window entry\n";
  }
  std::fprintf(stderr, "Corvane: the window module could not be loaded:\n%s", error.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!corvane::serviceRequested(argc, argv)) return runWindow(argc, argv);
  QCoreApplication app(argc, argv);
  // Ending at once: no timer or datagram may be handled after the amplifiers were released.
  return corvane::runService({QCoreApplication::applicationFilePath(), [] { std::_Exit(0); }, {}, {}});
}
