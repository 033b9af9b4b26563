// What --version prints: the program's release, and those of the filter
// module it runs and of the toolbox library they share.
#pragma once

#include <string>

// plugin is the module given with --plugin, or "" for the built-in one.
std::string CliVersionText(const std::string& plugin);
// The module built with the program: beside it in an installed tree
// (lib/tessivar/ next to bin/), or in lib/ of the build tree.
std::string CliDefaultModulePath();
