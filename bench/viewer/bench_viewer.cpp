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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "viewer/core/convolution.h"
#include "viewer/core/display_mapping.h"
#include "viewer/core/pixel_operations.h"
#include "viewer/core/fits_writer.h"
#include "viewer/core/header_cards.h"
#include "viewer/ui/image_view.h"
#include "viewer/core/viewer_image.h"
#include "common/text_format.h"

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
  vantreel::ImageView control;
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

// ---- convolution and binning, side by side with scipy -------------------

const std::vector<float>& FloatSky() {
  static const std::vector<float> pixels = SkyImage();
  return pixels;
}

std::vector<float> PsfKernel(int half) {
  const int n = 2 * half + 1;
  std::vector<float> kernel(static_cast<std::size_t>(n) * n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      kernel[r * n + c] = std::exp(-((r - half) * (r - half) + (c - half) * (c - half)) / 18.0f);
    }
  }
  return kernel;
}

// Threads: 0 = all hardware threads, 1 = one core.
void SetThreads(int threads) {
  if (threads == 0) {
    unsetenv("VANTREEL_THREADS");
  } else {
    setenv("VANTREEL_THREADS", std::to_string(threads).c_str(), 1);
  }
}

void BM_Convolve(benchmark::State& state) {
  const int half = static_cast<int>(state.range(0));
  SetThreads(static_cast<int>(state.range(1)));
  const auto kernel = PsfKernel(half);
  const std::vector<float>& sky = FloatSky();  // made before the clock runs
  for (auto _ : state) {
    auto out = vantreel::ConvolveImage(sky, kernel, kSide, kSide, false, half);
    benchmark::DoNotOptimize(out.data());
  }
  SetThreads(0);
}
// 5 x 5 (Convolve) and 31 x 31 (a PSF of radius 15); all threads, then one.
BENCHMARK(BM_Convolve)->Args({2, 0})->Args({2, 1})->Args({15, 0})->Args({15, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Bin2x2(benchmark::State& state) {
  const std::vector<float>& sky = FloatSky();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<float> pixels = sky;  // binning works in place: a fresh copy each time
    state.ResumeTiming();
    int w = kSide, h = kSide;
    vantreel::BinImage2x2(pixels, w, h);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_Bin2x2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work in scipy.ndimage.convolve (and numpy for the binning) on the
// same image, run from here so both sides share the run and the machine.
// The Python side times only the operation itself.
const std::string& FloatSkyFile() {
  static const std::string path = [] {
    const auto file = std::filesystem::path(TestFile()).parent_path() / "sky4096.f32";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(FloatSky().data()),
               static_cast<std::streamsize>(FloatSky().size() * sizeof(float)));
    return file.string();
  }();
  return path;
}

double ScipySeconds(const std::string& operation, int half) {
  const std::string script =
      "import sys, time, numpy as np\n"
      "from scipy import ndimage\n"
      "a = np.fromfile(sys.argv[1], dtype=np.float32).reshape(" + std::to_string(kSide) + ", " +
      std::to_string(kSide) + ")\n"
      "h = " + std::to_string(half) + "\n"
      "y, x = np.mgrid[-h:h+1, -h:h+1]\n"
      "k = np.exp(-(x*x + y*y) / 18.0).astype(np.float32)\n"
      "t = time.perf_counter()\n"
      "if sys.argv[2] == 'convolve':\n"
      "    r = ndimage.convolve(a, k, mode='constant', cval=0.0)\n"
      "else:\n"
      "    r = a.reshape(a.shape[0] // 2, 2, a.shape[1] // 2, 2).mean(axis=(1, 3))\n"
      "print(time.perf_counter() - t)\n";
  const auto scriptFile = std::filesystem::path(TestFile()).parent_path() / "scipy_side.py";
  std::ofstream(scriptFile) << script;
  const std::string command = std::string(REFERENCE_PYTHON) + " " + scriptFile.string() + " " +
                              FloatSkyFile() + " " + operation;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  if (!read) return -1;
  const auto seconds = tellwyn::ParseDoublePrefix(line);
  return seconds ? *seconds : -1;
}

void BM_ScipyConvolve(benchmark::State& state) {
  const int half = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double seconds = ScipySeconds("convolve", half);
    if (seconds < 0) {
      state.SkipWithError("scipy did not run");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_ScipyConvolve)->Arg(2)->Arg(15)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_NumpyBin2x2(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = ScipySeconds("bin", 0);
    if (seconds < 0) {
      state.SkipWithError("numpy did not run");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_NumpyBin2x2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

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
