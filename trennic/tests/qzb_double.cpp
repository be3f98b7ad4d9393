// A stand-in for the outside screen-file module QZB, for the tests: it exports the six
// entry points and nothing else, reads a small text format of its own and builds the
// screen-file object from it. Built twice: libQZB.so, and with QZB_DOUBLE_NO_SYSTEM_FONT
// a module that lacks QZB_SetSystemFont.
//
// The text format: one statement a line; blank lines and lines that start with '#' are
// skipped. Numbers are C numbers ("0x" hexadecimal, "-" allowed); colours are Osmark
// colours (0x00BBGGRR).
//   header VERSION REVISION TITLE|DESCRIPTION|VERSIONSTR|COPYRIGHT|AUTHOR
//   string TEXT                       the rest of the line
//   font SIZE STYLE FLAGS FAMILY [NAME] without NAME ta_Name is NULL
//   picture WIDTH HEIGHT COLOUR [KEY] a bitmap filled with COLOUR; KEY colours its
//                                     bottom-left pixel
//   picture none                      a NULL entry
//   data TYPE [VALUES]                a tag-data record: "strings A|B|C", "double 2.5",
//                                     "double none" (NULL data), "pictures W H COLOUR
//                                     [W H COLOUR ...]", or a number (any type; the
//                                     data is then a small block of its own)
//   map BYTE ...                      a map array; 255 is added at its end
//   tags [TAG=VALUE ...]              a tag list; VALUE is a number, s:TEXT (a string
//                                     without spaces), picture:I, font:I, data:I (the
//                                     record's data pointer) or element:I (its object),
//                                     I an index of an earlier statement of that kind
//   element CLASS TYPE FLAGS ID X Y W H [TAGS]
//                                     an element whose object NewObject makes by CLASS
//                                     name with tag list TAGS (an index of an earlier
//                                     "tags"); CLASS "-" gives no object
//   window TYPE FLAGS WIDTH HEIGHT LEFT TOP RIGHT BOTTOM GROUP [TAGS]
//   table strings|fonts|pictures|data|maps|tags|elements
//                                     the table exists even when nothing is in it
//   fail CODE                         the read fails with CODE
// A file that cannot be opened fails with -12, a statement the double does not know
// with -25.
//
// What it receives goes, one line a call, to the file named by the environment
// variable QZB_DOUBLE_LOG (nothing without it): "AllocFile", "ReadFile NAME",
// "FreeFile", "ChangeLanguage COUNT ALLOCATED [NAME FIRST COUNT RESERVED]... HELP L1 L2",
// "ReadCommonBuffers B1 B2 B3", "SetSystemFont ON". QZB_DOUBLE_LANGUAGE_ANSWER and
// QZB_DOUBLE_BUFFERS_ANSWER set the answers of ChangeLanguage (1 without) and
// ReadCommonBuffers (0 without).

#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/memory.h"
#include "trennic/screens.h"
#include "trennic/tag_names.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#define QZB_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

void log_line(const std::string& line)
{
    const char* path = std::getenv("QZB_DOUBLE_LOG");
    if (path == nullptr)
        return;
    if (FILE* file = std::fopen(path, "a"); file != nullptr) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

int32_t answer_from(const char* variable, int32_t otherwise)
{
    const char* value = std::getenv(variable);
    return value != nullptr ? static_cast<int32_t>(std::strtol(value, nullptr, 0)) : otherwise;
}

struct Table {
    QXScreenTable table{0, nullptr};
    std::vector<void*> entries;
    bool present = false;

    void add(void* entry)
    {
        entries.push_back(entry);
        present = true;
    }
    QXScreenTable* publish()
    {
        if (!present)
            return nullptr;
        table.st_Count = static_cast<int32_t>(entries.size());
        table.st_Entries = entries.empty() ? nullptr : entries.data();
        return &table;
    }
};

// The object that QZB_AllocFile hands out: the screen-file record first, then what
// holds its parts.
struct DoubleFile {
    QXScreenFile file{};
    QXScreenHeader header{};
    QXWindowDesc window{};
    Table strings, fonts, pictures, data, maps, tags, elements;
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<QXScreenFont>> font_records;
    std::vector<std::unique_ptr<QXTagDataRec>> data_records;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> map_arrays;
    std::vector<std::unique_ptr<std::vector<TagItem>>> tag_lists;
    std::vector<std::unique_ptr<QXScreenElement>> element_records;
    std::vector<std::unique_ptr<std::vector<void*>>> pointer_arrays;
    std::vector<std::unique_ptr<double>> doubles;
    std::vector<std::unique_ptr<uint64_t>> blocks;
    std::vector<BitMap*> bitmaps;
    std::vector<Object*> objects;

    ~DoubleFile()
    {
        for (Object* object : objects)
            DisposeObject(object);
        for (BitMap* bitmap : bitmaps)
            FreeBitMap(bitmap);
    }

    char* keep(const std::string& text)
    {
        texts.push_back(std::make_unique<std::string>(text));
        return texts.back()->data();
    }

    void publish()
    {
        file.sf_Strings = strings.publish();
        file.sf_Fonts = fonts.publish();
        file.sf_Pictures = pictures.publish();
        file.sf_TagData = data.publish();
        file.sf_Maps = maps.publish();
        file.sf_TagLists = tags.publish();
        file.sf_Elements = elements.publish();
    }
};

struct ReadFailure {
    int32_t code;
};

constexpr int32_t kNoFile = -12;
constexpr int32_t kUnknownStatement = -25;

long long number(const std::string& word)
{
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0')
        throw ReadFailure{kUnknownStatement};
    return value;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

std::string rest_of(std::istringstream& words)
{
    std::string rest;
    std::getline(words, rest);
    const size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

std::vector<std::string> words_of(std::istringstream& words)
{
    std::vector<std::string> list;
    std::string word;
    while (words >> word)
        list.push_back(word);
    return list;
}

BitMap* make_picture(DoubleFile& file, const std::string& width, const std::string& height,
                     const std::string& colour, const std::string* key)
{
    const auto w = static_cast<int32_t>(number(width));
    const auto h = static_cast<int32_t>(number(height));
    std::vector<Colour> pixels(static_cast<size_t>(w > 0 && h > 0 ? w * h : 0),
                               static_cast<Colour>(number(colour)));
    BitMap* bitmap = AllocBitMap(w, h, pixels.empty() ? nullptr : pixels.data());
    if (bitmap == nullptr)
        throw ReadFailure{-1};
    file.bitmaps.push_back(bitmap);
    if (key != nullptr)
        SetBitMapPixel(bitmap, 0, h - 1, static_cast<Colour>(number(*key)));
    return bitmap;
}

void* entry_at(const Table& table, const std::string& index)
{
    const long long i = number(index);
    if (i < 0 || static_cast<size_t>(i) >= table.entries.size())
        throw ReadFailure{kUnknownStatement};
    return table.entries[static_cast<size_t>(i)];
}

uintptr_t tag_value(DoubleFile& file, const std::string& value)
{
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
        return static_cast<uintptr_t>(number(value));
    const std::string kind = value.substr(0, colon);
    const std::string rest = value.substr(colon + 1);
    if (kind == "s")
        return reinterpret_cast<uintptr_t>(file.keep(rest));
    if (kind == "picture")
        return reinterpret_cast<uintptr_t>(entry_at(file.pictures, rest));
    if (kind == "font")
        return reinterpret_cast<uintptr_t>(entry_at(file.fonts, rest));
    if (kind == "data")
        return reinterpret_cast<uintptr_t>(
            static_cast<QXTagDataRec*>(entry_at(file.data, rest))->td_Data);
    if (kind == "element")
        return reinterpret_cast<uintptr_t>(
            static_cast<QXScreenElement*>(entry_at(file.elements, rest))->oe_Object);
    throw ReadFailure{kUnknownStatement};
}

void read_data(DoubleFile& file, std::istringstream& words)
{
    auto record = std::make_unique<QXTagDataRec>();
    std::string kind;
    words >> kind;
    if (kind == "strings") {
        record->td_Type = QXTagDataStrings;
        auto array = std::make_unique<std::vector<void*>>();
        for (const std::string& text : split(rest_of(words), '|'))
            array->push_back(file.keep(text));
        array->push_back(nullptr);
        record->td_Data = array->data();
        file.pointer_arrays.push_back(std::move(array));
    } else if (kind == "double") {
        record->td_Type = QXTagDataDouble;
        std::string value;
        words >> value;
        if (value != "none") {
            file.doubles.push_back(std::make_unique<double>(std::strtod(value.c_str(), nullptr)));
            record->td_Data = file.doubles.back().get();
        }
    } else if (kind == "pictures") {
        record->td_Type = QXTagDataPictures;
        const std::vector<std::string> list = words_of(words);
        if (list.size() % 3 != 0)
            throw ReadFailure{kUnknownStatement};
        auto array = std::make_unique<std::vector<void*>>();
        for (size_t i = 0; i < list.size(); i += 3)
            array->push_back(make_picture(file, list[i], list[i + 1], list[i + 2], nullptr));
        array->push_back(nullptr);
        record->td_Data = array->data();
        file.pointer_arrays.push_back(std::move(array));
    } else {
        record->td_Type = static_cast<int32_t>(number(kind));
        file.blocks.push_back(std::make_unique<uint64_t>(0));
        record->td_Data = file.blocks.back().get();
    }
    file.data.add(record.get());
    file.data_records.push_back(std::move(record));
}

void read_tags(DoubleFile& file, std::istringstream& words)
{
    auto list = std::make_unique<std::vector<TagItem>>();
    for (const std::string& item : words_of(words)) {
        const size_t equals = item.find('=');
        if (equals == std::string::npos)
            throw ReadFailure{kUnknownStatement};
        TagItem tag{};
        tag.ti_Tag = static_cast<Tag>(number(item.substr(0, equals)));
        tag.ti_Data = tag_value(file, item.substr(equals + 1));
        list->push_back(tag);
    }
    list->push_back(TagItem{TagEnd, 0});
    file.tags.add(list->data());
    file.tag_lists.push_back(std::move(list));
}

void read_element(DoubleFile& file, std::istringstream& words)
{
    const std::vector<std::string> list = words_of(words);
    if (list.size() < 8 || list.size() > 9)
        throw ReadFailure{kUnknownStatement};
    auto element = std::make_unique<QXScreenElement>();
    element->oe_ClassName = file.keep(list[0]);
    element->oe_Type = static_cast<int32_t>(number(list[1]));
    element->oe_Flags = static_cast<uint32_t>(number(list[2]));
    element->oe_ID = static_cast<int32_t>(number(list[3]));
    element->oe_X = static_cast<int16_t>(number(list[4]));
    element->oe_Y = static_cast<int16_t>(number(list[5]));
    element->oe_Width = static_cast<int16_t>(number(list[6]));
    element->oe_Height = static_cast<int16_t>(number(list[7]));
    if (list.size() == 9)
        element->oe_TagList = static_cast<TagItem*>(entry_at(file.tags, list[8]));
    if (list[0] != "-") {
        element->oe_Object = NewObjectA(nullptr, element->oe_ClassName, element->oe_TagList);
        if (element->oe_Object != nullptr)
            file.objects.push_back(element->oe_Object);
    }
    file.elements.add(element.get());
    file.element_records.push_back(std::move(element));
}

void read_window(DoubleFile& file, std::istringstream& words)
{
    const std::vector<std::string> list = words_of(words);
    if (list.size() < 9 || list.size() > 10)
        throw ReadFailure{kUnknownStatement};
    QXWindowDesc& window = file.window;
    window.fw_Type = static_cast<int32_t>(number(list[0]));
    window.fw_WindowFlags = static_cast<uint32_t>(number(list[1]));
    window.fw_Width = static_cast<int32_t>(number(list[2]));
    window.fw_Height = static_cast<int32_t>(number(list[3]));
    window.fw_BorderLeft = static_cast<int32_t>(number(list[4]));
    window.fw_BorderTop = static_cast<int32_t>(number(list[5]));
    window.fw_BorderRight = static_cast<int32_t>(number(list[6]));
    window.fw_BorderBottom = static_cast<int32_t>(number(list[7]));
    window.fw_GroupNumber = static_cast<int32_t>(number(list[8]));
    if (list.size() == 10)
        window.fw_Windowtags = static_cast<TagItem*>(entry_at(file.tags, list[9]));
    file.file.sf_Window = &window;
}

void read_statement(DoubleFile& file, const std::string& line)
{
    std::istringstream words(line);
    std::string statement;
    words >> statement;
    if (statement == "header") {
        std::string version, revision;
        words >> version >> revision;
        const std::vector<std::string> texts = split(rest_of(words), '|');
        if (texts.size() != 5)
            throw ReadFailure{kUnknownStatement};
        QXScreenHeader& header = file.header;
        header.fh_Version = static_cast<int32_t>(number(version));
        header.fh_Revision = static_cast<int32_t>(number(revision));
        header.fh_Title = file.keep(texts[0]);
        header.fh_Description = file.keep(texts[1]);
        header.fh_VersionStr = file.keep(texts[2]);
        header.fh_Copyright = file.keep(texts[3]);
        header.fh_Author = file.keep(texts[4]);
        file.file.sf_Header = &header;
    } else if (statement == "string") {
        file.strings.add(file.keep(rest_of(words)));
    } else if (statement == "font") {
        const std::vector<std::string> list = words_of(words);
        if (list.size() < 4 || list.size() > 5)
            throw ReadFailure{kUnknownStatement};
        auto font = std::make_unique<QXScreenFont>();
        font->ta_Size = static_cast<uint16_t>(number(list[0]));
        font->ta_Style = static_cast<uint32_t>(number(list[1]));
        font->ta_Flags = static_cast<uint32_t>(number(list[2]));
        font->ta_Family = static_cast<uint8_t>(number(list[3]));
        font->ta_Name = list.size() == 5 ? file.keep(list[4]) : nullptr;
        file.fonts.add(font.get());
        file.font_records.push_back(std::move(font));
    } else if (statement == "picture") {
        const std::vector<std::string> list = words_of(words);
        if (list.size() == 1 && list[0] == "none")
            file.pictures.add(nullptr);
        else if (list.size() == 3 || list.size() == 4)
            file.pictures.add(make_picture(file, list[0], list[1], list[2],
                                           list.size() == 4 ? &list[3] : nullptr));
        else
            throw ReadFailure{kUnknownStatement};
    } else if (statement == "data") {
        read_data(file, words);
    } else if (statement == "map") {
        auto array = std::make_unique<std::vector<uint8_t>>();
        for (const std::string& byte : words_of(words))
            array->push_back(static_cast<uint8_t>(number(byte)));
        array->push_back(QXTagMapNone);
        file.maps.add(array->data());
        file.map_arrays.push_back(std::move(array));
    } else if (statement == "tags") {
        read_tags(file, words);
    } else if (statement == "element") {
        read_element(file, words);
    } else if (statement == "window") {
        read_window(file, words);
    } else if (statement == "table") {
        std::string name;
        words >> name;
        Table* tables[] = {&file.strings, &file.fonts, &file.pictures, &file.data,
                           &file.maps,    &file.tags,  &file.elements};
        const char* names[] = {"strings", "fonts", "pictures", "data", "maps", "tags", "elements"};
        bool known = false;
        for (size_t i = 0; i < std::size(names); ++i) {
            if (name == names[i]) {
                tables[i]->present = true;
                known = true;
            }
        }
        if (!known)
            throw ReadFailure{kUnknownStatement};
    } else if (statement == "fail") {
        std::string code;
        words >> code;
        throw ReadFailure{static_cast<int32_t>(number(code))};
    } else {
        throw ReadFailure{kUnknownStatement};
    }
}

void read_file(DoubleFile& file, const char* name)
{
    std::ifstream stream(name);
    if (!stream)
        throw ReadFailure{kNoFile};
    std::string line;
    while (std::getline(stream, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        read_statement(file, line);
    }
    file.publish();
}

}

QZB_ENTRY QXScreenFile* QZB_AllocFile(void)
{
    log_line("AllocFile");
    // From Osmark's allocator, so that a test can refuse it.
    void* memory = AllocVec(sizeof(DoubleFile));
    if (memory == nullptr)
        return nullptr;
    return &(new (memory) DoubleFile)->file;
}

QZB_ENTRY int32_t QZB_ReadFile(const char* name, QXScreenFile* file, int32_t* error)
{
    log_line(std::string("ReadFile ") + (name != nullptr ? name : "(null)"));
    if (name == nullptr || file == nullptr) {
        if (error != nullptr)
            *error = kNoFile;
        return 0;
    }
    auto* owner = reinterpret_cast<DoubleFile*>(file);
    try {
        read_file(*owner, name);
        return 1;
    } catch (const ReadFailure& failure) {
        owner->publish();
        if (error != nullptr)
            *error = failure.code;
    } catch (const std::exception&) {
        owner->publish();
        if (error != nullptr)
            *error = -1;
    }
    return 0;
}

QZB_ENTRY void QZB_FreeFile(QXScreenFile* file)
{
    log_line("FreeFile");
    if (file == nullptr)
        return;
    auto* owner = reinterpret_cast<DoubleFile*>(file);
    owner->~DoubleFile();
    FreeVec(owner);
}

QZB_ENTRY int32_t QZB_ChangeLanguage(const QXLanguageSections* sections, const char* helpName,
                                     uintptr_t language1, uintptr_t language2)
{
    std::ostringstream line;
    line << "ChangeLanguage";
    if (sections == nullptr) {
        line << " (null)";
    } else {
        line << ' ' << sections->lss_Count << ' ' << sections->lss_Allocated;
        for (uint32_t i = 0; i < sections->lss_Count && sections->lss_Sections != nullptr; ++i) {
            const QXLanguageSection& section = sections->lss_Sections[i];
            line << ' ' << section.ls_Name << ' ' << section.ls_First << ' ' << section.ls_Count
                 << ' ' << section.ls_Reserved;
        }
    }
    line << ' ' << (helpName != nullptr ? helpName : "(null)") << ' ' << language1 << ' '
         << language2;
    log_line(line.str());
    return answer_from("QZB_DOUBLE_LANGUAGE_ANSWER", 1);
}

QZB_ENTRY int32_t QZB_ReadCommonBuffers(uintptr_t buffer1, uintptr_t buffer2, uintptr_t buffer3)
{
    std::ostringstream line;
    line << "ReadCommonBuffers " << buffer1 << ' ' << buffer2 << ' ' << buffer3;
    log_line(line.str());
    return answer_from("QZB_DOUBLE_BUFFERS_ANSWER", 0);
}

#ifndef QZB_DOUBLE_NO_SYSTEM_FONT
QZB_ENTRY void QZB_SetSystemFont(int32_t on)
{
    std::ostringstream line;
    line << "SetSystemFont " << on;
    log_line(line.str());
}
#endif
