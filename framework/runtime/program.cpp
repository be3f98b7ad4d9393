// The program's path and arguments, and simple messages.

#include "framework/sysutils.h"
#include "runtime/command_line_words.h"

#include "platform/kernel.h"
#include "platform/user.h"

#include <string>

namespace fw {

namespace {

QString program_path()
{
    // The buffer starts at 4096 bytes and doubles; a length equal to the buffer size means the
    // name was cut short, so only a smaller length is taken as complete.
    std::string buffer(4096, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return PathFromUtf8(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}

QString ParamStr(int index)
{
    if (index == 0)
        return program_path();
    // Index 0 comes from the module's file name, not from the first word of the command line; the
    // command line is split again on every call.
    const std::vector<QString> words = detail::split_command_line(PathFromUtf8(GetCommandLineA()));
    return index > 0 && static_cast<size_t>(index) < words.size()
               ? words[static_cast<size_t>(index)]
               : QString();
}

int ParamCount()
{
    const std::vector<QString> words = detail::split_command_line(PathFromUtf8(GetCommandLineA()));
    // Word 0 is the program itself, so it is not counted.
    return words.empty() ? 0 : static_cast<int>(words.size() - 1);
}

void ShowMessage(const QString& message)
{
    // The caption is the program's file name without extension: "C:\\app\\tool.exe" gives "tool".
    const QString caption = ChangeFileExt(ExtractFileName(program_path()), QString());
    MessageBoxA(nullptr, message.toStdString().c_str(), caption.toStdString().c_str(), MB_OK);
}

}
