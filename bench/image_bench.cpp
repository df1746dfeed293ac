// Optimising a 12-megapixel camera JPEG and a 4K PNG, beside the command line tools doing the
// same job in the same run: vipsthumbnail down to 1920 wide, then cwebp -lossless.
#include <vips/vips.h>
#include <webp/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/images/image_optimizer.h"
#include "core/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using tessaline::bench::Clock;
using tessaline::bench::fail;
using tessaline::bench::median;
using tessaline::bench::ms_since;
using tessaline::bench::print_row;

// Builds two synthetic pictures in memory, converts each with optimize_image_bytes and with two
// external tools, and prints the median time and output size of both ways. The optimiser is handed
// the bytes themselves, while the tools work on files in a temporary folder and pass a PNG from
// one to the other. Output dimensions are checked on both sides before any figures are returned.
// libvips has to be started before the first picture is made.
constexpr int kRuns = 5;





// libvips calls return 0 on success and otherwise leave the reason in a shared error buffer, which
// becomes the message here.
void check_vips(int status) {
  if (status != 0) fail(vips_error_buffer());
}

// A smooth colour gradient with luminance noise over it, so it compresses like a photo rather
// than like a flat test card. Saved as JPEG (quality 90) or PNG.
std::string make_image(int width, int height, double noise_sigma, bool jpeg) {
  // The context owns the 12 slots below, so releasing it at the end releases each intermediate
  // image. Each step writes to a slot of its own, and a further step needs a larger array.
  VipsImage* context = vips_image_new();
  VipsImage** t = reinterpret_cast<VipsImage**>(vips_object_local_array(VIPS_OBJECT(context), 12));
  // Band 0 of this image holds each pixel's x and band 1 its y. Scaled by 255 / width, x = 2000 in
  // a 4000 wide picture becomes 127.5.
  check_vips(vips_xyz(&t[0], width, height, nullptr));
  check_vips(vips_extract_band(t[0], &t[1], 0, nullptr));
  check_vips(vips_linear1(t[1], &t[2], 255.0 / width, 0, nullptr));
  check_vips(vips_extract_band(t[0], &t[3], 1, nullptr));
  check_vips(vips_linear1(t[3], &t[4], 255.0 / height, 0, nullptr));
  check_vips(vips_add(t[2], t[4], &t[5], nullptr));
  // The third channel is the mean of the other two.
  check_vips(vips_linear1(t[5], &t[6], 0.5, 0, nullptr));
  VipsImage* channels[] = {t[2], t[4], t[6]};
  check_vips(vips_bandjoin(channels, &t[7], 3, nullptr));
  check_vips(vips_gaussnoise(&t[8], width, height, "mean", 0.0, "sigma", noise_sigma, nullptr));
  // The noise has a single band, so libvips adds the same value to all three channels of a pixel:
  // brightness varies, not hue.
  check_vips(vips_add(t[7], t[8], &t[9], nullptr));
  // Noise can push a value below 0 or above 255; the cast clips it to the range of a byte.
  check_vips(vips_cast(t[9], &t[10], VIPS_FORMAT_UCHAR, nullptr));
  check_vips(vips_copy(t[10], &t[11], "interpretation", VIPS_INTERPRETATION_sRGB, nullptr));
  void* buffer = nullptr;
  size_t size = 0;
  // libvips evaluates lazily, so the pixels are computed during this save. The buffer it allocates
  // belongs to the caller, hence the copy and g_free below.
  check_vips(jpeg ? vips_jpegsave_buffer(t[11], &buffer, &size, "Q", 90, nullptr)
                  : vips_pngsave_buffer(t[11], &buffer, &size, nullptr));
  std::string bytes(static_cast<const char*>(buffer), size);
  g_free(buffer);
  g_object_unref(context);
  return bytes;
}

// Reads the WebP header only: it proves the format and the dimensions, not the pixels.
void check_webp(const std::string& bytes, int width, int height, const char* who) {
  int got_width = 0, got_height = 0;
  if (!WebPGetInfo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &got_width,
                   &got_height) ||
      got_width != width || got_height != height) {
    fail(std::string(who) + " did not write a " + std::to_string(width) + " x " +
         std::to_string(height) + " WebP");
  }
}

void run_tool(std::vector<std::string> argv) {
  tessaline::Result<tessaline::ProcessOutput> output = tessaline::run_process({std::move(argv)});
  if (!output.ok()) fail("could not start the reference tools: " + output.error());
  if (!output.value().succeeded()) fail("reference tool failed: " + output.value().stderr_text);
}

struct Figures {
  double ours_ms = 0;
  double reference_ms = 0;
  double ours_kib = 0;
  double reference_kib = 0;
};

// Ours and the tools take turns, so a change in the machine's load hits both alike.
Figures measure(const tessaline::testing::TempDir& dir, const std::string& name,
                const std::string& bytes, const std::string& extension, int width, int height) {
  const fs::path input = dir.write(name + "." + extension, bytes);
  const fs::path thumbnail = dir.path() / (name + "-1920.png");
  const fs::path reference_out = dir.path() / (name + "-reference.webp");
  std::vector<double> ours, reference;
  std::string our_bytes;
  for (int run = 0; run < kRuns; ++run) {
    Clock::time_point start = Clock::now();
    tessaline::Result<tessaline::OptimizedImage> optimized =
        tessaline::optimize_image_bytes(bytes, extension);
    // The clock is read before the result is checked or moved, so neither counts.
    ours.push_back(ms_since(start));
    if (!optimized.ok()) fail("optimize_image_bytes failed: " + optimized.error());
    our_bytes = std::move(optimized.value().bytes);

    start = Clock::now();
    // 1920 bounds both sides and the height follows the aspect ratio.
    run_tool({"vipsthumbnail", input.string(), "--size", "1920", "-o", thumbnail.string()});
    run_tool({"cwebp", "-quiet", "-lossless", thumbnail.string(), "-o", reference_out.string()});
    reference.push_back(ms_since(start));
  }
  // Only the last run's outputs are checked and sized, as each run replaces those of the one
  // before.
  check_webp(our_bytes, width, height, "optimize_image_bytes");
  const std::string reference_bytes = tessaline::testing::read_text(reference_out);
  check_webp(reference_bytes, width, height, "vipsthumbnail + cwebp");
  return {median(ours), median(reference), our_bytes.size() / 1024.0,
          reference_bytes.size() / 1024.0};
}

}  // namespace

int main() try {
  if (VIPS_INIT("image_bench") != 0) fail(vips_error_buffer());
  tessaline::testing::TempDir dir;
  const std::string jpeg = make_image(4000, 3000, 6, true);
  const std::string png = make_image(3840, 2160, 2, false);

  // The expected heights keep the aspect ratio: 1920 * 3000 / 4000 = 1440, and 1920 * 2160 / 3840
  // = 1080 for the PNG.
  Figures photo = measure(dir, "photo", jpeg, "jpg", 1920, 1440);
  Figures screen = measure(dir, "screen", png, "png", 1920, 1080);

  std::printf("optimize_image_bytes to 1920 wide lossless WebP, median of %d runs\n", kRuns);
  std::printf("(reference: vipsthumbnail --size 1920 to PNG, then cwebp -lossless; process "
              "starts included)\n");
  std::printf("4000x3000 JPEG, %.0f KiB in\n", jpeg.size() / 1024.0);
  print_row("jpeg 4000x3000 time", photo.ours_ms, photo.reference_ms, "ms");
  print_row("jpeg 4000x3000 output", photo.ours_kib, photo.reference_kib, "KiB");
  std::printf("3840x2160 PNG, %.0f KiB in\n", png.size() / 1024.0);
  print_row("png 3840x2160 time", screen.ours_ms, screen.reference_ms, "ms");
  print_row("png 3840x2160 output", screen.ours_kib, screen.reference_kib, "KiB");
  // A large drop over the bridge is measured by save_image_bench.
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "image_bench: %s\n", error.what());
  return 1;
}
