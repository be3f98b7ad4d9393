/*
 * Runs programs and opens files through the platform's shell, finds the program's folder and the
 * shared data folder, and reads the program file's version. Both RunProgramAndWait overloads go
 * through run_and_wait, which makes the program path absolute, picks its folder and hands
 * start_and_wait a command line built by the caller's lambda. The text overload puts program_word
 * before the args as given. The list overload has built_command_line quote every word.
 * program_file backs GetProgramFolder and GetExeVersionString, and ShellOpen turns a shell result
 * into ShellErrorMessage's text.
 */
#include "units/shell_utils.h"

#include "units/string_utils.h"

#include "framework/sysutils.h"

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/process_support.h"
#include "platform/processes.h"
#include "platform/shell_execute.h"
#include "platform/shell_folders.h"
#include "platform/version_info.h"

#include <string>
#include <vector>

namespace vistrel {

namespace {

// The module's file name is read into a buffer that doubles until the name fits. A result as long
// as the buffer means the name was cut short, so 4096 becomes 8192 and the call is made again. A
// result of 0 is a failure and gives an empty path.
QString program_file()
{
    std::string buffer(4096, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return fw::PathFromUtf8(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::u16string to_wide(const QString& text)
{
    return text.toStdU16String();
}

// The words joined into a command line by the platform's builder, the first being the
// program.
QString built_command_line(const QStringList& words)
{
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<size_t>(words.size()));
    for (const QString& word : words)
        bytes.push_back(fw::PathToUtf8(word));
    // The pointers stay valid because bytes is not changed after they are taken.
    std::vector<const char*> pointers;
    pointers.reserve(bytes.size());
    for (const std::string& word : bytes)
        pointers.push_back(word.c_str());
    // The builder is called twice: with no buffer it gives the line's length, then it fills a
    // string of that length, with the size passed counting one more for its terminator.
    const size_t length = platform_build_command_line(pointers.data(), pointers.size(), nullptr, 0);
    std::string line(length, '\0');
    platform_build_command_line(pointers.data(), pointers.size(), line.data(), length + 1);
    return fw::PathFromUtf8(line);
}

// The program's first word on its command line. There are no short names here: a batch
// file keeps its path, unquoted as the short name would be; any other program is written
// as the platform splits it back (a double quote in its path would otherwise end it).
QString program_word(const QString& program_path)
{
    // The extension is compared without regard to case, so .bat and .Bat also keep the path
    // unquoted.
    if (SameFileExt(program_path, QStringLiteral(".BAT")))
        return program_path;
    return built_command_line({program_path});
}

// Runs the program in the folder with the command line (none when empty): true when it
// started and was waited for. *not_a_folder tells a folder it could not start in from a
// program that did not start.
bool start_and_wait(const QString& program_path, const QString& command_line, bool hidden,
                    const QString& folder, bool& not_a_folder)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = hidden ? SW_HIDE : SW_SHOWDEFAULT;

    const std::u16string application = to_wide(program_path);
    // A mutable copy is made because CreateProcessW may write into the command line it is given.
    // The application name is passed separately, so a null command line leaves the program without
    // arguments.
    std::u16string line = to_wide(command_line);
    const std::u16string start_folder = to_wide(folder);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application.c_str(), command_line.isEmpty() ? nullptr : line.data(),
                        nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        start_folder.c_str(), &startup, &process)) {
        // This is set only on failure: ERROR_DIRECTORY marks the folder as the cause, and any
        // other error leaves it false.
        not_a_folder = GetLastError() == ERROR_DIRECTORY;
        return false;
    }
    // The thread handle is not needed; the process handle is kept until the wait is over.
    CloseHandle(process.hThread);
    // The result is true once the wait returns, whatever the program's exit code; only a failed
    // wait makes it false.
    const bool waited = WaitForSingleObject(process.hProcess, INFINITE) != WAIT_FAILED;
    if (waited) {
        DWORD exit_code = 0;
        GetExitCodeProcess(process.hProcess, &exit_code);
    }
    CloseHandle(process.hProcess);
    return waited;
}

}

QString GetAppDataFolder(const QString& sub_folder)
{
    WCHAR folder[MAX_PATH];
    // SHGetFolderPathW reports failure with a negative result. The fallback then puts sub_folder
    // directly after the program folder, without the fixed folder name used below.
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder) < 0)
        return fw::IncludeTrailingPathDelimiter(GetProgramFolder() + sub_folder);
    return fw::IncludeTrailingPathDelimiter(QString::fromUtf16(folder) +
                                            QStringLiteral("/Tarvek/") + sub_folder);
}

QString GetProgramFolder()
{
    return fw::IncludeTrailingPathDelimiter(fw::ExtractFilePath(program_file()));
}

QString GetExeFolder()
{
    // ParamStr(0) is the framework's program path, whereas GetProgramFolder reads the module file
    // name.
    return fw::IncludeTrailingPathDelimiter(fw::ExtractFilePath(fw::ParamStr(0)));
}

QString ShellErrorMessage(intptr_t code)
{
    // Code 0 and the shell's SE_ERR codes each have their own text. Any other code, a successful
    // result included, falls to the empty default, which ShellOpen reads as success.
    switch (code) {
    case 0:
        return QStringLiteral("The operating system is out of memory or resources.");
    case SE_ERR_FNF:
        return QStringLiteral("The specified file was not found.");
    case SE_ERR_PNF:
        return QStringLiteral("The specified path was not found.");
    case SE_ERR_ACCESSDENIED:
        return QStringLiteral("The operating system denied access to the specified file.");
    case SE_ERR_OOM:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case SE_ERR_SHARE:
        return QStringLiteral("A sharing violation occurred.");
    case SE_ERR_ASSOCINCOMPLETE:
        return QStringLiteral("The filename association is incomplete or invalid.");
    case SE_ERR_DDETIMEOUT:
        return QStringLiteral(
            "The DDE transaction could not be completed because the request timed out.");
    case SE_ERR_DDEFAIL:
        return QStringLiteral("The DDE transaction failed.");
    case SE_ERR_DDEBUSY:
        return QStringLiteral("The DDE transaction could not be completed because other DDE "
                              "transactions were being processed.");
    case SE_ERR_NOASSOC:
        return QStringLiteral(
            "There is no application associated with the given filename extension.");
    case SE_ERR_DLLNOTFOUND:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return {};
    }
}

bool ShellOpen(HWND /*handle*/, const QString& file_name, bool quiet, const QString& folder)
{
    // With no folder given, the file's own folder, taken from its path text, is where it opens.
    const QString working_folder = folder.isEmpty() ? fw::ExtractFilePath(file_name) : folder;
    const std::u16string file = to_wide(file_name);
    const std::u16string directory = to_wide(working_folder);
    const HINSTANCE result =
        ShellExecuteW(nullptr, u"Open", file.c_str(), nullptr, directory.c_str(), SW_SHOW);
    // When quiet, the shell's result is not looked at and the call reports true; the window handle
    // is never used.
    if (quiet)
        return true;
    const QString message = ShellErrorMessage(reinterpret_cast<intptr_t>(result));
    if (!message.isEmpty())
        throw fw::Exception(message);
    return true;
}

namespace {

// RunProgramAndWait of the program's full path with the command line that `line` makes
// of that path.
template <typename MakeLine>
bool run_and_wait(const QString& program_path, bool hidden, MakeLine line)
{
    try {
        // Anything raised from here on, by the path helpers, the start or the message, is caught
        // below and becomes false.
        const QString program = FullPathName(program_path);
        // The root keeps its delimiter: without it there would be no folder left.
        const QString folder_part = fw::ExtractFilePath(program);
        // For /opt/tool/run the folder part /opt/tool/ loses its delimiter; for /run it is / and
        // stays whole.
        const QString folder =
            folder_part.size() > 1 ? fw::ExcludeTrailingPathDelimiter(folder_part) : folder_part;
        bool not_a_folder = false;
        if (start_and_wait(program, line(program), hidden, folder, not_a_folder))
            return true;
        // The message follows only a failure caused by the folder. A program that failed to start
        // for any other reason returns false without a message.
        if (not_a_folder)
            fw::ShowMessage(QStringLiteral("Could not change directory to\r\n") +
                            fw::AnsiUpperCase(folder));
        return false;
    } catch (...) {
        return false;
    }
}

}

bool RunProgramAndWait(const QString& program_path, const QString& args, bool hidden)
{
    return run_and_wait(program_path, hidden, [&args](const QString& program) {
        // Empty args give an empty line, so the program starts with no command line. Otherwise the
        // args follow after a single blank, with no quoting of their own.
        return args.isEmpty() ? QString() : program_word(program) + u' ' + args;
    });
}

bool RunProgramAndWait(const QString& program_path, const QStringList& arguments, bool hidden)
{
    return run_and_wait(program_path, hidden, [&arguments](const QString& program) {
        // The program path becomes the first word, so the builder quotes it and every argument by
        // the same rules.
        return arguments.isEmpty() ? QString()
                                   : built_command_line(QStringList{program} + arguments);
    });
}

QString FullPathName(const QString& path)
{
    const std::string name = fw::PathToUtf8(path);
    // When the buffer is too small, GetFullPathNameA returns the size needed, terminator included;
    // when it fits, it returns the path's length without the terminator. A 300-character path in
    // the 260-byte buffer therefore returns 301, the buffer grows to 301, and the second call
    // returns 300. A result of 0 hands back the input.
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetFullPathNameA(name.c_str(), static_cast<DWORD>(buffer.size()),
                                              buffer.data(), nullptr);
        if (length == 0)
            return path;
        if (length < buffer.size()) {
            buffer.resize(length);
            return fw::PathFromUtf8(buffer);
        }
        buffer.resize(length);
    }
}

void GetExeVersionString(QString& version)
{
    const std::u16string name = to_wide(program_file());
    DWORD handle = 0;
    // The handle from the size call is handed on to GetFileVersionInfoW. A size of 0 means the
    // file has no version resource and leaves version unchanged.
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &handle);
    if (size == 0)
        return;
    std::vector<std::byte> block(size);
    if (!GetFileVersionInfoW(name.c_str(), handle, size, block.data()))
        return;
    void* fixed = nullptr;
    UINT length = 0;
    // The root query gives the fixed file information; its length is checked before the block is
    // read as VS_FIXEDFILEINFO.
    if (!VerQueryValueW(block.data(), u"\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    version = QStringLiteral("%1.%2%3.%4")
                  .arg(info->dwFileVersionMS >> 16)
                  .arg(info->dwFileVersionMS & 0xFFFF)
                  .arg(info->dwFileVersionLS >> 16)
                  .arg(info->dwFileVersionLS & 0xFFFF);
}

}
