// app.cpp: making the App at start-up; the build folder, the saved state and the launchers.
#include "app.h"

Result<std::unique_ptr<App>> newApp() { return std::make_unique<App>(); }
std::string home() { return "."; }
std::string App::repoDir() const { return st.Root + "/" + m.name(); }
void App::save() {}
void App::findLaunchers() {}
