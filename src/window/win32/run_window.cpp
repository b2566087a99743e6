#include "window/win32/run_window.h"

#include "window/win32/registry_settings_store.h"
#include "window/win32/win32_window.h"

namespace tarvik::window {

int RunWindow(const std::filesystem::path& program_directory) {
  RegistrySettingsStore store;
  Win32Window window(store, program_directory);
  return window.Run();
}

}  // namespace tarvik::window
