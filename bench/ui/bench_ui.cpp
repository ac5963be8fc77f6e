// The window side of a slider move: OnChange, the conversion of a 240 x 128 picture and the
// repaint of the views (the source drawn again, the destination and the double-size preview made
// afresh), all shown, on the offscreen platform (QT_QPA_PLATFORM is set to offscreen unless the
// caller chose a platform). The ratios are to floor (c): two widgets of the same sizes painting
// images already in Qt's native QImage::Format_RGB32, timed alternately in the same run.

#include "bench/support/alternated.h"
#include "core/conversion_state.h"
#include "pictures/bitmap_writer.h"
#include "ui/ExportWin.h"
#include "ui/bigbox.h"
#include "ui/mainwin.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace dithora;
namespace bench = dithora::bench;

// Calls of each workload in a row, each turn of the alternation.
constexpr int CallsPerTurn = 10;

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

// The Image > Dithering items, in the order of AllDitherModes.
constexpr TMenuItem* TForm1::*DitheringItems[] = {&TForm1::None1, &TForm1::OrderedBayer8x81,
                                                  &TForm1::FloydSteinberg1, &TForm1::Atkinson1,
                                                  &TForm1::Directbinarysearch1};

// Position changes alternate, so every iteration is a real change that fires OnChange. The argument
// is the dithering mode, chosen in the menu (its index in AllDitherModes): the goal is under 1 ms
// for every mode but dbs, under 16 ms (a frame) with it.
void BM_BrightnessChangeToRepaintedViews(benchmark::State& state) {
    Program program;
    const auto mode = static_cast<std::size_t>(state.range(0));
    (Form1->*DitheringItems[mode])->Click();
    int position = 0;
    for (auto _ : state) {
        position = position == 10 ? -10 : 10;
        Form1->ScrollBarBright->SetPosition(position);
        benchmark::DoNotOptimize(Form1->LevelData.data());
    }
    state.SetLabel(std::string(DitherModeName(Form1->DitherMode)) + ", " + std::to_string(Form1->ImageWidth) +
                   " x " + std::to_string(Form1->ImageHeight));
}
BENCHMARK(BM_BrightnessChangeToRepaintedViews)
    ->ArgName("mode")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMicrosecond);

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

// Floor (c): a shown window that paints an image already in the native format at its top-left corner.
class FloorView : public QWidget {
public:
    FloorView(int width, int height) : image_(width, height, QImage::Format_RGB32) {
        image_.fill(Qt::gray);
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(width, height);
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, image_);
    }

private:
    QImage image_;
};

// The two views' repaints against floor (c).
void BM_RepaintToFloor(benchmark::State& state) {
    Program program;
    FloorView destination(240, 128);
    FloorView preview(480, 256);
    QApplication::processEvents();
    bench::RunAlternated(state,
                         {{"repaint",
                           [] {
                               Form1->DestinationImage->Repaint();
                               Form2->BigImagePreview->Repaint();
                           }},
                          {"floor",
                           [&] {
                               destination.repaint();
                               preview.repaint();
                           }}},
                         CallsPerTurn);
}
BENCHMARK(BM_RepaintToFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A slider move to both views repainted, against floor (c) plus the conversion: the counter
// "(slider-conversion)/floor" is what the move costs beyond converting, in paints of floor (c). The
// conversion is the desktop one (levels, destination and preview) on a picture of the same size.
void BM_SliderToFloorPlusConversion(benchmark::State& state) {
    Program program;
    FloorView destination(240, 128);
    FloorView preview(480, 256);
    QApplication::processEvents();
    TConversionState conversion;
    TBitmap picture = Ramp(240, 128);
    if (conversion.AdmitPicture(picture)) {
        state.SkipWithError("picture refused");
        return;
    }
    conversion.ResizeResultBitmaps();
    int position = 0;
    const auto seconds = bench::RunAlternated(state,
                                              {{"slider",
                                                [&] {
                                                    position = position == 10 ? -10 : 10;
                                                    Form1->ScrollBarBright->SetPosition(position);
                                                }},
                                               {"floor",
                                                [&] {
                                                    destination.repaint();
                                                    preview.repaint();
                                                }},
                                               {"conversion",
                                                [&] {
                                                    conversion.ConvertImage(position, 100);
                                                    benchmark::DoNotOptimize(conversion.LevelData.data());
                                                }}},
                                              CallsPerTurn);
    std::vector<double> beyond;
    for (std::size_t round = 0; round < seconds[0].size(); ++round) {
        beyond.push_back((seconds[0][round] - seconds[2][round]) / seconds[1][round]);
    }
    state.counters["(slider-conversion)/floor"] = bench::Median(beyond);
}
BENCHMARK(BM_SliderToFloorPlusConversion)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
