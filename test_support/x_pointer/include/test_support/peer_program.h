// The other program of a test that drags between programs: started with its arguments,
// its standard output gathered as it comes (it says "ready" once its window is on the
// screen), and killed when the test ends with it still running.
#ifndef TEST_SUPPORT_PEER_PROGRAM_H
#define TEST_SUPPORT_PEER_PROGRAM_H

#include "test_support/hang_bound.h"
#include "test_support/run_until.h"

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace x_pointer {

class PeerProgram {
public:
    explicit PeerProgram(const char* path) : m_path(QString::fromUtf8(path)) {}
    ~PeerProgram() { stop(); }
    PeerProgram(const PeerProgram&) = delete;
    PeerProgram& operator=(const PeerProgram&) = delete;

    // Starts the program and waits until its window is on the screen.
    bool start(const QStringList& arguments)
    {
        m_process.start(m_path, arguments);
        return run_until(
                   [this] { return said("ready") || m_process.state() == QProcess::NotRunning; }) &&
               said("ready");
    }
    // Waits until the program has ended.
    bool finished()
    {
        return run_until([this] { return m_process.state() == QProcess::NotRunning; });
    }
    // Whether the program said the line so far.
    bool said(const char* line) { return output().contains(line); }
    // All that the program wrote so far.
    const QByteArray& output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    // Kills the program when it still runs.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(test_support::kHangMilliseconds);
        }
    }

private:
    QString m_path;
    QProcess m_process;
    QByteArray m_output;
};

}

#endif
