#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(app.arguments().value(1));
    label.setWindowTitle(QStringLiteral("Selvor Updater"));
    label.show();
    return app.exec();
}
