// Imported images are untrusted bytes: the optimiser must fail cleanly on anything, within the
// memory libFuzzer allows (-rss_limit_mb).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/images/image_optimizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)tessaline::optimize_image_bytes(bytes, "png");
  return 0;
}
