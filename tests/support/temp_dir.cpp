#include "support/temp_dir.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace brisel_test {

TempDir::TempDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // Parallel test processes share the base folder, so pick at random and
  // let create_directory's "already there" answer decide.
  std::random_device seed;
  std::mt19937_64 gen(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("brisel-test-" + std::to_string(gen()));
    if (fs::create_directory(candidate, ec) && !ec) {
      path_ = candidate.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace brisel_test
