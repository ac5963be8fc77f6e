// The window side of a slider move: OnChange, the conversion of a 240 x 128 picture and the
// repaint of the destination view and the double-size preview, both shown, on the offscreen
// platform (QT_QPA_PLATFORM is set to offscreen unless the caller chose a platform).

#include "platform/bitmap_writer.h"
#include "ui/ExportWin.h"
#include "ui/bigbox.h"
#include "ui/mainwin.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace dithora;

TBitmap Ramp(int width, int height) {
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < 3 * width; ++x) {
            row[x] = static_cast<std::uint8_t>((x / 3 + 2 * y) & 0xFF);
        }
    }
    return bitmap;
}

// The three windows with a 240 x 128 start-up picture, main and preview window shown.
class Program {
public:
    Program() {
        folder_ = std::filesystem::temp_directory_path() / ("dithora-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        SaveBmpToFile(Ramp(240, 128), "qorlogo.bmp");
        app_ = std::make_unique<TApplication>(0, nullptr);
        app_->CreateForm(Form1);
        app_->CreateForm(Form2);
        app_->CreateForm(ExportForm);
        Form1->Show();
        Form1->MagClick();
        QApplication::processEvents();
    }
    ~Program() {
        app_.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        ExportForm = nullptr;
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
    std::unique_ptr<TApplication> app_;
};

// Position changes alternate, so every iteration is a real change that fires OnChange.
void BM_BrightnessChangeToRepaintedViews(benchmark::State& state) {
    Program program;
    int position = 0;
    for (auto _ : state) {
        position = position == 10 ? -10 : 10;
        Form1->ScrollBarBright->SetPosition(position);
        benchmark::DoNotOptimize(Form1->LevelData.data());
    }
    state.SetLabel(std::to_string(Form1->ImageWidth) + " x " + std::to_string(Form1->ImageHeight));
}
BENCHMARK(BM_BrightnessChangeToRepaintedViews)->Unit(benchmark::kMicrosecond);

void BM_ContrastChangeToRepaintedViews(benchmark::State& state) {
    Program program;
    int position = 100;
    for (auto _ : state) {
        position = position == 120 ? 90 : 120;
        Form1->ScrollBarContrast->SetPosition(position);
        benchmark::DoNotOptimize(Form1->LevelData.data());
    }
}
BENCHMARK(BM_ContrastChangeToRepaintedViews)->Unit(benchmark::kMicrosecond);

// The two repaints alone, to see what the conversion leaves to the painting.
void BM_RepaintBothViews(benchmark::State& state) {
    Program program;
    for (auto _ : state) {
        Form1->DestinationImage->Repaint();
        Form2->BigImagePreview->Repaint();
    }
}
BENCHMARK(BM_RepaintBothViews)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
