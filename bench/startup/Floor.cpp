// The floor for graylevel's start-up: plain Qt Widgets showing what the program's form shows (a
// 783 x 540 window, two 100 x 100 images, the photograph read from its BMP file, one button with
// the focus), ending the same way right after its first paint.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {

class TFloorWindow final : public QWidget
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

int main(int argc, char** argv)
{
    QApplication application(argc, argv);

    TFloorWindow window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.setGeometry(192, 114, 783, 540);

    QLabel imageTemp(&window);
    imageTemp.setGeometry(8, 8, 100, 100);

    QLabel image1(&window);
    image1.setGeometry(8, 168, 100, 100);
    const QPixmap flower(QStringLiteral(GRAYLEVEL_SOURCE_PICTURE));
    if (flower.isNull()) {
        std::fprintf(stderr, "startup_floor: cannot read %s\n", GRAYLEVEL_SOURCE_PICTURE);
        return 1;
    }
    image1.setPixmap(flower);

    QPushButton button1(QStringLiteral("Button1"), &window);
    button1.setGeometry(272, 184, 75, 25);
    button1.setFocus();

    window.show();
    return application.exec();
}
