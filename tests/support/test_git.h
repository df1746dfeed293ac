// The tests' own git runs, for setting up and checking repositories.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessaline::testing {

// Runs git with args in folder and answers its trimmed output; a failing run fails the test.
std::string run_test_git(const std::filesystem::path& folder, std::vector<std::string> args);

}  // namespace tessaline::testing
