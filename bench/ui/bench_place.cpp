// The desktop's placing, on Qt's offscreen platform (unless the caller chose a platform): a 12 MP
// photo (4000 x 3000 JPEG, 4:2:0, quality 92, made here) opened with a placement chosen, through the
// loader, the placing, admission, conversion and the repainted views; and one move of the place
// dialog's frame to its repainted view. Goals: under 0.3 s for the opening, at least 30 moves a
// second (under 33 ms a move).

#include "ui/ExportWin.h"
#include "ui/PlaceWin.h"
#include "ui/bigbox.h"
#include "ui/mainwin.h"

#include "pictures/bitmap_writer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace dithora;

// A photo-like picture: gradients with a texture, so the JPEG is of a camera's size.
void WritePhoto(const std::string& path, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(3 * static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned texture =
                (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 27;
            row[3 * static_cast<std::size_t>(x)] = static_cast<JSAMPLE>((x * 255 / width + texture) & 0xFF);
            row[3 * static_cast<std::size_t>(x) + 1] =
                static_cast<JSAMPLE>((y * 255 / height + texture) & 0xFF);
            row[3 * static_cast<std::size_t>(x) + 2] = static_cast<JSAMPLE>(((x + y) / 32 * 16) & 0xFF);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

TBitmap Gray(int width, int height) {
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < 3 * width; ++x) {
            row[x] = static_cast<std::uint8_t>((x + y) & 0xFF);
        }
    }
    return bitmap;
}

// The three windows, shown, in a scratch folder that holds the photo.
class Program {
public:
    Program() {
        folder_ =
            std::filesystem::temp_directory_path() / ("dithora-bench-place-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        SaveBmpToFile(Gray(128, 64), "qorlogo.bmp");
        Photo = (folder_ / "photo.jpg").string();
        WritePhoto(Photo, 4000, 3000);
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
    std::string Photo;
    TApplication& Application() { return *app_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
    std::unique_ptr<TApplication> app_;
};

// File, Open... of the photo with the placement the argument names: 0 the top-left part, 1 fitted,
// 2 filled, 3 a chosen part.
void BM_OpenPlacedPhoto(benchmark::State& state) {
    Program program;
    Placement placement;
    const auto choice = state.range(0);
    placement.Mode = choice == 0 ? PlaceMode::TopLeft : choice == 2 ? PlaceMode::Fill : PlaceMode::Fit;
    if (choice == 3) {
        placement.Part = PictureRect{1000, 500, 2000, 1500};
    }
    Form1->ChosenPlacement = placement;
    for (auto _ : state) {
        Form1->OpenPicture(program.Photo);
        QApplication::processEvents();
        benchmark::DoNotOptimize(Form1->LevelData.data());
    }
    state.SetLabel(Form1->DH_StatusBar->PanelText(1));
}
BENCHMARK(BM_OpenPlacedPhoto)->ArgName("placement")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// One drag step of the frame in the place dialog, to its view painted again.
void BM_MoveFrameToRepaintedView(benchmark::State& state) {
    Program program;
    TPlaceForm form(program.Application());
    form.Start(program.Photo, Placement{});
    form.Show();
    QApplication::processEvents();
    QWidget* view = form.PictureView->Widget();
    const QPointF from(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    int x = 10;
    for (auto _ : state) {
        x = x == 10 ? 60 : 10;
        const QPointF to(x, 20);
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        view->repaint();
    }
    state.SetLabel("frame " + std::to_string(form.Frame().Width) + " x " +
                   std::to_string(form.Frame().Height));
}
BENCHMARK(BM_MoveFrameToRepaintedView)->Unit(benchmark::kMicrosecond);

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
