// The other program of the drag tests between programs: a plain Qt window on the same X
// display, knowing nothing of the platform layer.
//
//   drag_peer receive X Y OUTPUT   a window at (X, Y) that takes one drop and writes what
//                                  came to OUTPUT ("text:" line, "file:" lines), then exits
//   drag_peer send X Y TEXT        a window at (X, Y) that drags TEXT once the left button
//                                  is pressed and moved in it, prints the action and exits
//
// Both windows are 200 x 200 and print "ready" once they are on the screen (their first
// paint); the receiving one prints "over" when a drag first comes over it. Either gives
// up when its standard input ends: the test that started it ended, whether it finished
// or was stopped, so that no peer outlives its test.

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdio>

#include <unistd.h>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A window that says "ready" at its first paint: it is mapped and exposed then, so the
// pointer of the display finds it.
class PeerWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (!m_painted)
            say("ready");
        m_painted = true;
    }

private:
    bool m_painted = false;
};

class Receiver final : public PeerWindow {
public:
    explicit Receiver(QString output) : m_output(std::move(output)) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        event->acceptProposedAction();
        say("over");
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        QFile file(m_output);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            QTextStream out(&file);
            if (event->mimeData()->hasText())
                out << "text:" << event->mimeData()->text() << "\n";
            for (const QUrl& url : event->mimeData()->urls())
                out << "file:" << url.toLocalFile() << "\n";
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    QString m_output;
};

class Sender final : public PeerWindow {
public:
    explicit Sender(QString text) : m_text(std::move(text)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override { m_pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if ((event->buttons() & Qt::LeftButton) == 0 || m_dragged ||
            (event->position().toPoint() - m_pressed).manhattanLength() < 4)
            return;
        m_dragged = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(m_text);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        std::printf("action %d\n", static_cast<int>(action));
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    QString m_text;
    QPoint m_pressed;
    bool m_dragged = false;
};

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 5)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const int x = QString::fromLocal8Bit(argv[2]).toInt();
    const int y = QString::fromLocal8Bit(argv[3]).toInt();
    const QString argument = QString::fromLocal8Bit(argv[4]);
    std::unique_ptr<QWidget> window;
    if (mode == QLatin1String("receive"))
        window = std::make_unique<Receiver>(argument);
    else if (mode == QLatin1String("send"))
        window = std::make_unique<Sender>(argument);
    else
        return 2;
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window->setGeometry(x, y, 200, 200);
    window->show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [&input] {
        char bytes[256];
        if (read(STDIN_FILENO, bytes, sizeof bytes) <= 0) {
            input.setEnabled(false);
            QApplication::exit(3);
        }
    });
    return application.exec();
}
