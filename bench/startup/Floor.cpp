// The floor for graylevel's start-up: plain Qt Widgets showing what the program's form shows (a
// 783 x 540 window, two 100 x 100 images, the photograph read from its BMP file, one button with
// the focus), ending the same way right after its first paint.
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

std::uint32_t LittleEndian32(const QByteArray& Bytes, qsizetype Offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(Bytes[Offset + i]);
    return value;
}

// The photograph's rows as they are stored (24 bits per pixel, bottom row first). Qt's own
// reader would first look through every image format plugin, a cost the program does not have.
QImage ReadSourcePicture(const char* Path)
{
    constexpr int side = 100;
    constexpr qsizetype stride = side * 3;
    QFile file(QString::fromUtf8(Path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 54 || !bytes.startsWith("BM") || LittleEndian32(bytes, 18) != side ||
        LittleEndian32(bytes, 22) != side || LittleEndian32(bytes, 28) != 24)
        return {};
    const std::uint32_t offset = LittleEndian32(bytes, 10);
    if (offset > static_cast<std::uint32_t>(bytes.size()) || bytes.size() - offset < stride * side)
        return {};
    QImage image(side, side, QImage::Format_BGR888);
    for (int y = 0; y < side; ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + offset + (side - 1 - y) * stride,
                    stride);
    return image;
}

class FloorWindow final : public QWidget
{
protected:
    // Posted, as the layer posts its hook: it runs once the frame has been flushed.
    void paintEvent(QPaintEvent* Event) override
    {
        QWidget::paintEvent(Event);
        if (FPainted)
            return;
        FPainted = true;
        QMetaObject::invokeMethod(
            qApp, [] { ::_exit(0); }, Qt::QueuedConnection);
    }

private:
    bool FPainted = false;
};

} // namespace

int main(int Argc, char** Argv)
{
    QApplication application(Argc, Argv);

    FloorWindow window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.setGeometry(192, 114, 783, 540);

    QLabel imageTemp(&window);
    imageTemp.setGeometry(8, 8, 100, 100);

    QLabel image1(&window);
    image1.setGeometry(8, 168, 100, 100);
    const QImage flower = ReadSourcePicture(GRAYLEVEL_SOURCE_PICTURE);
    if (flower.isNull()) {
        std::fprintf(stderr, "startup_floor: cannot read %s\n", GRAYLEVEL_SOURCE_PICTURE);
        return 1;
    }
    image1.setPixmap(QPixmap::fromImage(flower));

    QPushButton button1(QStringLiteral("Button1"), &window);
    button1.setGeometry(272, 184, 75, 25);
    button1.setFocus();

    window.show();
    return application.exec();
}
