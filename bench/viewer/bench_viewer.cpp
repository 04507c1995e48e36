// Viewer speed: loading, automatic range and rendering of a 4096 x 4096
// 16-bit image, and painting the visible part of it at 500 %. Wall-clock
// times: the per-pixel work runs on all hardware threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <random>

#include "display_mapping.h"
#include "fits_writer.h"
#include "header_cards.h"
#include "image_control.h"
#include "viewer_image.h"

namespace {

constexpr int kSide = 4096;

// A star field: sky of about 1000 counts with noise and a few hundred stars.
std::vector<float> SkyImage() {
  std::vector<float> pixels(static_cast<std::size_t>(kSide) * kSide);
  std::mt19937 random(3);
  std::normal_distribution<float> noise(1000.0f, 25.0f);
  for (float& p : pixels) p = std::round(noise(random));
  std::uniform_int_distribution<int> where(10, kSide - 11);
  for (int s = 0; s < 400; ++s) {
    const int cx = where(random), cy = where(random);
    for (int dy = -6; dy <= 6; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) {
        float& p = pixels[static_cast<std::size_t>(cy + dy) * kSide + cx + dx];
        p = std::min(32000.0f, p + 20000.0f * std::exp(-(dx * dx + dy * dy) / 4.0f));
      }
    }
  }
  return pixels;
}

// The test file, written once per run through the viewer's own writer.
const std::string& TestFile() {
  static const std::string path = [] {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("vantreel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "sky4096.fts").string();
    std::vector<std::string> cards = {"SIMPLE  =                    T", vantreel::SaveBitpixCard(16),
                                      "NAXIS   =                    2", vantreel::NaxisCard(1, kSide),
                                      vantreel::NaxisCard(2, kSide), vantreel::EndCard()};
    cards.resize(36, std::string(80, ' '));
    const auto pixels = SkyImage();
    vantreel::WriteFitsFile(file, cards, pixels.data(), kSide, kSide, 16, 1, 0);
    return file;
  }();
  return path;
}

struct RemoveFolderAtExit {
  ~RemoveFolderAtExit() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                    ("vantreel-bench-" + std::to_string(::getpid())),
                                ignored);
  }
} removeFolderAtExit;

void BM_LoadFits(benchmark::State& state) {
  vantreel::ViewerImage image;
  TestFile();
  for (auto _ : state) {
    const auto result = vantreel::LoadFitsIntoImage(TestFile(), {}, image);
    benchmark::DoNotOptimize(result.status);
  }
}
BENCHMARK(BM_LoadFits)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComputeDisplayRange(benchmark::State& state) {
  const auto pixels = SkyImage();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantreel::ComputeDisplayRange(pixels.data(), pixels.size()));
  }
}
BENCHMARK(BM_ComputeDisplayRange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderImage(benchmark::State& state) {
  const auto pixels = SkyImage();
  vantreel::DisplaySettings settings;
  settings.logScale = static_cast<int>(state.range(0));
  const auto range = vantreel::ComputeDisplayRange(pixels.data(), pixels.size());
  settings.displayMin = range.displayMin;
  settings.displayMax = range.displayMax;
  QImage bitmap(kSide, kSide, QImage::Format_RGB32);
  for (auto _ : state) {
    vantreel::RenderImage(pixels.data(), kSide, kSide, settings,
                          reinterpret_cast<std::uint32_t*>(bitmap.bits()));
    benchmark::ClobberMemory();
  }
  state.SetLabel(settings.logScale ? "logarithmic" : "linear");
}
BENCHMARK(BM_RenderImage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// What opening a file costs in all: load, automatic range, render. The image
// and the bitmap live on from one iteration to the next, as in the window
// when the user steps to the next file of the same size.
void BM_LoadRangeRender(benchmark::State& state) {
  vantreel::ViewerImage image;
  vantreel::DisplaySettings settings;
  QImage bitmap(kSide, kSide, QImage::Format_RGB32);
  TestFile();
  for (auto _ : state) {
    vantreel::LoadFitsIntoImage(TestFile(), {}, image);
    const auto range = vantreel::ComputeDisplayRange(image.pixels.data(), image.pixels.size());
    settings.displayMin = range.displayMin;
    settings.displayMax = range.displayMax;
    vantreel::RenderImage(image.pixels.data(), image.width, image.height, settings,
                          reinterpret_cast<std::uint32_t*>(bitmap.bits()));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LoadRangeRender)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same for the first file of a size: a new image and a new bitmap each
// time, so the fresh memory is paid for as well.
void BM_LoadRangeRenderFirstFile(benchmark::State& state) {
  vantreel::DisplaySettings settings;
  TestFile();
  for (auto _ : state) {
    vantreel::ViewerImage image;
    vantreel::LoadFitsIntoImage(TestFile(), {}, image);
    const auto range = vantreel::ComputeDisplayRange(image.pixels.data(), image.pixels.size());
    settings.displayMin = range.displayMin;
    settings.displayMax = range.displayMax;
    QImage bitmap(image.width, image.height, QImage::Format_RGB32);
    vantreel::RenderImage(image.pixels.data(), image.width, image.height, settings,
                          reinterpret_cast<std::uint32_t*>(bitmap.bits()));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LoadRangeRenderFirstFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Painting a 1024 x 768 view of the picture control at 500 % (20480 pixels
// wide): only the exposed part is scaled.
void BM_PaintZoomed500(benchmark::State& state) {
  QImage bitmap(kSide, kSide, QImage::Format_RGB32);
  bitmap.fill(Qt::gray);
  vantreel::TImageControl control;
  control.SetPicture(&bitmap);
  control.setFixedSize(kSide * 5, kSide * 5);
  QImage view(1024, 768, QImage::Format_RGB32);
  const QRegion exposed(QRect(9000, 9000, 1024, 768));
  for (auto _ : state) {
    control.render(&view, QPoint(), exposed, QWidget::RenderFlags());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaintZoomed500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
