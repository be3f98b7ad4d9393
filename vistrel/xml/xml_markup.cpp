// The parser and writer of one node.

#include "xml/xml_markup.h"

#include "xml/xml_document.h"
#include "xml/xml_encodings.h"
#include "xml/xml_node.h"

#include <framework/sysutils.h>

#include <initializer_list>
#include <string_view>

namespace vistrel {

namespace {

// One row of the tag table: the text that opens a tag, the text that closes it, and the element
// type that a node opened this way gets.
struct TTagType {
    std::string_view FStart;
    std::string_view FClose;
    TXmlElementType FStyle;
};

// ReadOpenTag tries all rows that share a prefix, such as "<?xml-stylesheet", "<?xml" and "<?", at
// once, so row order does not decide the match. The last row, a bare "<", is the answer when no
// longer opening completes.
constexpr TTagType kTagTable[12] = {
    {"<![CDATA[", "]]>", xeCData},
    {"<!DOCTYPE", ">", xeDoctype},
    {"<!ELEMENT", ">", xeElement},
    {"<!ATTLIST", ">", xeAttList},
    {"<!ENTITY", ">", xeEntity},
    {"<!NOTATION", ">", xeNotation},
    {"<?xml-stylesheet", "?>", xeStylesheet},
    {"<?xml", "?>", xeDeclaration},
    {"<!--", "-->", xeComment},
    {"<!", ">", xeExclam},
    {"<?", "?>", xeQuestion},
    {"<", ">", xeNormal},
};
// Index of the bare "<" row in kTagTable. ReadOpenTag starts from it, so any tag that completes no
// longer opening is parsed as a plain element.
constexpr int kPlainElementRow = 11;

// Only tab, LF, CR and space count as blanks between markup items; other control characters are
// kept as text.
bool is_markup_blank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool is_quote(char c)
{
    return c == '"' || c == '\'';
}

// Names are held as UTF-8 bytes and messages are QStrings, so the bytes are decoded before they
// fill the %s of an error format.
QString name_text(const std::string& name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Every error raised here carries the element's name in its message, followed by the place in the
// text.
[[noreturn]] void raise_in_element(const char* format, const std::string& name,
                                   TxdTextPosition where)
{
    fw::EFilerError error(format, {name_text(name)});
    AppendTextPosition(error, where);
    throw error;
}

// The position of the character `back` places before `where` on the same line.
TxdTextPosition before(TxdTextPosition where, int64_t back)
{
    return TxdTextPosition{where.line, where.column - back};
}

// After a "<": the row of the tag table whose opening text the next characters
// complete, the longest one winning. Characters read beyond it go back to the reader.
int ReadOpenTag(TxdSurplusReader& reader)
{
    // Every row stays a candidate until a character differs from its opening text. Index k of an
    // opening is compared with the k-th character after the "<", which the caller has already
    // read.
    bool candidate[12];
    std::fill(std::begin(candidate), std::end(candidate), true);
    // Each time a candidate's opening is completed, result moves to that row, so the longest
    // completed opening wins. Example: for "<!-x", "<!" completes on "!", "<!--" stays alive
    // through "-" and then fails on "x"; the result is the "<!" row, and "-x" goes back to the
    // reader.
    int result = kPlainElementRow;
    std::string read;
    for (size_t k = 1;; ++k) {
        char c = 0;
        // At the end of the text the best row found so far is returned, and the characters already
        // read are not handed back.
        if (!reader.ReadChar(c))
            return result;
        read.push_back(c);
        bool matched = false;
        for (int row = 11; row >= 0; --row) {
            const std::string_view start = kTagTable[row].FStart;
            if (!candidate[row] || start.size() <= k)
                continue;
            if (start[k] != c) {
                candidate[row] = false;
                continue;
            }
            matched = true;
            if (start.size() == k + 1)
                result = row;
        }
        if (!matched) {
            // The first FStart.size() - 1 characters read belong to the winning opening, whose "<"
            // was read before. The rest are put in front of any existing surplus, so the tag's
            // inside is read from them first. For "<a", nothing completes on "a", the bare row
            // wins and "a" is returned to the reader.
            reader.SetSurplus(read.substr(kTagTable[result].FStart.size() - 1) + reader.Surplus());
            return result;
        }
    }
}

// Name and attributes of a node from its tag's inside, text[start, close).
void ParseTag(TXmlNode& node, std::string_view text, size_t start, size_t close)
{
    // For a declaration or a style sheet, the opening text already held the name, so every item is
    // an attribute. For other tags the first item is the name.
    std::vector<std::string> items;
    ParseAttributes(text, start, close, items);
    if (node.ElementType() == xeDeclaration) {
        node.SetName("xml");
    } else if (node.ElementType() == xeStylesheet) {
        node.SetName("xml-stylesheet");
        // A style sheet also keeps its whole inside, trimmed, as its value, in addition to the
        // attributes split from it.
        node.SetValueDirect(TrimControls(text.substr(start, close - start)));
    } else {
        // An empty or blank inside, as in "<>", yields no item and therefore no name.
        if (items.empty())
            throw fw::EFilerError("Missing element name");
        node.SetName(items.front());
        items.erase(items.begin());
    }
    for (const std::string& item : items)
        node.AttributeAddPair(item);
}

// Runs the end of a node's parse when it leaves, also by an error.
class ParseEnd {
public:
    // The destructor does not run Finish. ParseFromStream calls it itself, both on the normal path
    // and before rethrowing an error.
    ParseEnd(TXmlNode& node, fw::TStream* stream) : m_node(node), m_stream(stream) {}

    void Finish()
    {
        TXmlDocument* document = m_node.Document();
        // Without a document there is no one to tell, and after an abort no further events are
        // raised. Otherwise progress reports the stream's position after the node, and then the
        // node is reported as loaded.
        if (document == nullptr || document->AbortParsing())
            return;
        document->DoProgress(m_stream->Position());
        document->DoNodeLoaded(&m_node);
    }

private:
    TXmlNode& m_node;
    fw::TStream* m_stream;
};

// A node without a document is never treated as aborted.
bool aborted(const TXmlNode& node)
{
    return node.Document() != nullptr && node.Document()->AbortParsing();
}

void announce(TXmlNode& node)
{
    if (node.Document() != nullptr)
        node.Document()->DoNodeNew(&node);
}

// Only LF, CR and space are removed from the end; tabs stay.
std::string trailing_trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

}

// Clamps close to the text's size and narrows [start, close) past blanks at both ends, returning
// false when nothing is left. For example, "  a b " with 0 and 6 becomes 2 and 5.
bool TrimPos(std::string_view text, size_t& start, size_t& close)
{
    close = std::min(close, text.size());
    while (start < close && is_markup_blank(text[start]))
        ++start;
    while (close > start && is_markup_blank(text[close - 1]))
        --close;
    return start < close;
}

void ParseAttributes(std::string_view text, size_t start, size_t close,
                     std::vector<std::string>& items)
{
    // A blank or empty range returns early and leaves items as they were; only a range with
    // content clears items first.
    if (!TrimPos(text, start, close))
        return;
    items.clear();
    char quote = 0;
    size_t item_start = start;
    // Splits at blanks outside quotes, so a quoted value containing spaces stays one piece. The
    // quote characters are kept in the pieces.
    for (size_t i = start; i < close; ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (is_quote(c)) {
            quote = c;
        } else if (is_markup_blank(c)) {
            if (i > item_start)
                items.emplace_back(text.substr(item_start, i - item_start));
            item_start = i + 1;
        }
    }
    if (close > item_start)
        items.emplace_back(text.substr(item_start, close - item_start));

    // Walking from the end, a piece that starts with "=" joins the piece before it, so "a", "=",
    // "\"x\"" becomes "a=", "\"x\"". Pieces are never empty, so [0] is always valid.
    for (size_t i = items.size(); i-- > 1;) {
        if (items[i][0] == '=') {
            items[i - 1] += items[i];
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Then a quoted piece joins a preceding piece that holds "=", finishing "a=\"x\"". The same
    // two passes also join "a =\"x\"" and "a= \"x\"".
    for (size_t i = items.size(); i-- > 1;) {
        if (is_quote(items[i][0]) && items[i - 1].find('=') != std::string::npos) {
            items[i - 1] += items[i];
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Reads through the reader, surplus first, until the text read ends with search; that tail is cut
// off and the rest is stored. With skip_quotes, characters inside quotes, and the quote characters
// themselves, never end the search, so a tag is not cut at a ">" inside an attribute value. At the
// end of the text it returns false and leaves value unchanged.
bool ReadStringFromStreamUntil(TxdSurplusReader& reader, std::string_view search,
                               std::string& value, bool skip_quotes)
{
    std::string text;
    char quote = 0;
    char c = 0;
    while (reader.ReadChar(c)) {
        text.push_back(c);
        if (skip_quotes) {
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (is_quote(c)) {
                quote = c;
                continue;
            }
        }
        // The last character is compared first, so the full tail comparison runs only when it can
        // succeed.
        if (c == search.back() && text.size() >= search.size() &&
            std::string_view(text).substr(text.size() - search.size()) == search) {
            text.resize(text.size() - search.size());
            value = std::move(text);
            return true;
        }
    }
    return false;
}

// Reads the stream itself rather than a surplus reader, advancing the cursor when one is given,
// until terminator appears outside quotes. Quotes are kept in value but the terminator is not. At
// the end of the text it returns false and leaves value unchanged.
bool ReadStringFromStreamWithQuotes(fw::TStream* stream, char terminator, std::string& value,
                                    TxdTextCursor* cursor)
{
    std::string text;
    char quote = 0;
    char c = 0;
    while (stream->Read(&c, 1) == 1) {
        if (cursor != nullptr)
            cursor->Advance(c);
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (is_quote(c)) {
            quote = c;
        } else if (c == terminator) {
            value = std::move(text);
            return true;
        }
        text.push_back(c);
    }
    return false;
}

void AppendTextPosition(fw::Exception& error, TxdTextPosition where)
{
    // A name from the text may hold a NUL, which would end the message's C string
    // before the place: it is shown as the replacement character.
    QString message = error.Message();
    message.replace(QChar(u'\0'), QChar::ReplacementCharacter);
    error.SetMessage(message +
                     QStringLiteral(" (line %1, column %2)").arg(where.line).arg(where.column));
}

// Works on a copy of the cursor. Advancing it over text's leading blanks gives the place of the
// first non-blank character, provided text was read starting where from stood.
TxdTextPosition PositionAfterBlanks(TxdTextCursor from, std::string_view text)
{
    for (const char c : text) {
        if (!is_markup_blank(c))
            break;
        from.Advance(c);
    }
    return from.Position();
}

void WriteStringToStream(fw::TStream* stream, std::string_view text)
{
    // Nothing is written for empty text; otherwise the length is passed as a 32-bit count.
    if (!text.empty())
        stream->Write(text.data(), static_cast<int32_t>(text.size()));
}

// ---- Reading --------------------------------------------------------------------------

void TXmlNode::ReadFromString(std::string_view text)
{
    TxdStringStream stream(text);
    ReadFromStream(&stream);
}

void TXmlNode::ReadFromStream(fw::TStream* stream)
{
    // The cursor counts characters as UTF-8 when the node says so. It receives the stream as a
    // codec stream only when the stream is one; otherwise it receives null.
    TxdTextCursor cursor(Utf8Encoded(), dynamic_cast<const TxdCodecStream*>(stream));
    ParseFromStream(stream, cursor);
}

// Returns the place of the "<" that opened the node, or the current place when parsing was aborted
// or no "<" came.
TxdTextPosition TXmlNode::ParseFromStream(fw::TStream* stream, TxdTextCursor& cursor)
{
    if (aborted(*this))
        return cursor.Position();
    // The node is cleared first, even when the text turns out to hold no tag.
    Clear();
    // A child starts at the "<" its parent stepped back to.
    if (TreeDepth() >= kMaxXmlTreeDepth)
        raise_in_element("Elements nested too deeply in element %s",
                         Parent() != nullptr ? Parent()->Name() : "", cursor.Position());
    TxdSurplusReader reader(stream, &cursor);
    char c = 0;
    // Leading blanks are skipped. At the end of the text, or at any first character other than
    // "<", the node stays cleared and no event is raised.
    if (!reader.ReadCharSkipBlanks(c) || c != '<')
        return cursor.Position();
    // The tag's inside is read from here on; the surplus of ReadOpenTag comes first.
    const TxdTextCursor after_open = cursor;
    // One column back from the position after the "<" is the place of the "<" itself, which this
    // call returns.
    const TxdTextPosition start = before(after_open.Position(), 1);
    const TTagType& tag = kTagTable[ReadOpenTag(reader)];
    SetElementType(tag.FStyle);
    // Finish runs on both exits below: after the switch, and in the catch before the error is
    // rethrown.
    ParseEnd end(*this, stream);
    try {
        switch (tag.FStyle) {
        case xeNormal:
        case xeDeclaration:
        case xeStylesheet: {
            std::string text;
            // found is false when the text ended before the closing ">"; in that case an error is
            // placed where reading stopped.
            const bool found = ReadStringFromStreamUntil(reader, tag.FClose, text, true);
            bool closed = false;
            // A "/" before ">" marks a self-closed element, so no content or close tag is read.
            if (tag.FStyle == xeNormal && !text.empty() && text.back() == '/') {
                text.pop_back();
                closed = true;
            }
            try {
                ParseTag(*this, text, 0, text.size());
            } catch (fw::Exception& error) {
                // A missing or malformed name: where the name was looked for, or the end
                // of a tag cut off by the end of the text.
                AppendTextPosition(error, found ? PositionAfterBlanks(after_open, text)
                                                : cursor.Position());
                throw;
            }
            // OnNodeNew sees the name and attributes but no children yet.
            announce(*this);
            if (aborted(*this) || closed || tag.FStyle != xeNormal)
                break;

            // The content: text runs between child elements, up to the close tag.
            std::string run;
            bool has_children = false;
            bool saw_carriage_return = false;
            // Pending text becomes a char-data child unless TrimControls leaves nothing of it. The
            // stored run is kept untrimmed, and it is cleared either way.
            auto add_char_data = [&] {
                if (!run.empty() && !TrimControls(run).empty()) {
                    auto* data = new TXmlNode(Document(), xeCharData);
                    data->SetValueDirect(run);
                    NodeAdd(data);
                }
                run.clear();
            };
            for (;;) {
                // Content is read byte by byte. Running out of text before the close tag is an
                // error that names this element.
                if (stream->Read(&c, 1) != 1)
                    raise_in_element("Missing close tag in element %s", Name(), cursor.Position());
                cursor.Advance(c);
                if (c != '<') {
                    run.push_back(c);
                    saw_carriage_return |= c == '\r';
                } else {
                    // The cursor as it stood before each of the last two characters, for
                    // the step back of two below.
                    TxdTextCursor before_last = cursor;
                    before_last.StepBack('<');
                    TxdTextCursor before_previous = before_last;
                    do {
                        before_previous = before_last;
                        before_last = cursor;
                        if (!reader.ReadChar(c))
                            raise_in_element("Missing data after \"<\" in element %s", Name(),
                                             cursor.Position());
                    } while (is_markup_blank(c));
                    // A close tag ends the content. Its trimmed name must match this element's
                    // name by CompareNames; a mismatch is reported at the name's first non-blank
                    // character.
                    if (c == '/') {
                        const TxdTextCursor after_slash = cursor;
                        std::string close_name;
                        if (!ReadStringFromStreamUntil(reader, ">", close_name, true))
                            raise_in_element("Missing \">\" in close tag of element %s", Name(),
                                             cursor.Position());
                        if (CompareNames(TrimControls(close_name), Name()) != 0)
                            raise_in_element("Incorrect close tag in element %s", Name(),
                                             PositionAfterBlanks(after_slash, close_name));
                        break;
                    }
                    // Any other character opens a child. The text before it is added first, so
                    // text runs and children keep their order.
                    add_char_data();
                    has_children = true;
                    // The stream goes back two bytes, to the character before c, and the cursor
                    // goes back to where it stood there. This makes the child start its parse at
                    // the "<" when nothing came between.
                    stream->Seek(-2, fw::soCurrent);
                    cursor = before_previous;
                    auto* child = new TXmlNode(Document());
                    NodeAdd(child);
                    child->ParseFromStream(stream, cursor);
                    // Dropped comments are removed only after their parse, so OnNodeNew and
                    // OnNodeLoaded still fire for them.
                    if (Document() != nullptr && Document()->DropCommentsOnParse() &&
                        child->ElementType() == xeComment)
                        NodeDelete(NodeIndexOf(child));
                }
                if (aborted(*this))
                    break;
            }
            add_char_data();
            // A CR anywhere in content that has children marks line-broken layout, so every text
            // child loses its trailing LF, CR and spaces.
            if (has_children && saw_carriage_return) {
                for (int i = 0; i < NodeCount(); ++i)
                    if (Nodes(i)->ElementType() == xeCharData)
                        Nodes(i)->SetValueDirect(trailing_trimmed(Nodes(i)->ValueDirect()));
            }
            // When the first child is text, it becomes the element's own value. "<a>hi<b/></a>"
            // gives value "hi" and one child b, and "<a>text</a>" keeps no children.
            if (NodeCount() > 0 && Nodes(0)->ElementType() == xeCharData) {
                SetValueDirect(Nodes(0)->ValueDirect());
                NodeDelete(0);
            }
            break;
        }
        case xeDoctype:
            // The document reads the rest of the DOCTYPE; a node without a document reads nothing
            // more of it.
            SetName("DTD");
            announce(*this);
            if (!aborted(*this) && Document() != nullptr)
                Document()->ParseDTD(this, stream, cursor);
            break;
        case xeElement:
        case xeAttList:
        case xeEntity:
        case xeNotation: {
            // The reader's surplus is passed over: the text starts where the stream stands.
            const TxdTextCursor at_text = cursor;
            std::string text;
            // When the text ends before ">", text stays empty, so the node gets no name and only
            // the new-node event is raised.
            ReadStringFromStreamWithQuotes(stream, '>', text, &cursor);
            std::vector<std::string> items;
            ParseAttributes(text, 0, text.size(), items);
            if (!items.empty()) {
                try {
                    SetName(items.front());
                } catch (fw::Exception& error) {
                    AppendTextPosition(error, PositionAfterBlanks(at_text, text));
                    throw;
                }
                std::string value;
                // Every item after the name is joined with CR LF and then trimmed. For example,
                // "<!ENTITY e \"x y\">" gives name e and the quoted string as value.
                for (size_t i = 1; i < items.size(); ++i)
                    value += items[i] + "\r\n";
                SetValueDirect(TrimControls(value));
            }
            announce(*this);
            break;
        }
        // Comments, CDATA sections and "<!" or "<?" instructions reach this branch. Each is named
        // by its kind, and its value is everything up to the closing text, with quotes ignored, so
        // "<!-- \"a -->" ends at "-->".
        default: {
            const char* name = "Unknown";
            if (tag.FStyle == xeComment)
                name = "Comment";
            else if (tag.FStyle == xeCData)
                name = "CData";
            else if (tag.FStyle == xeExclam || tag.FStyle == xeQuestion)
                name = "Special";
            SetName(name);
            announce(*this);
            if (aborted(*this))
                break;
            std::string text;
            ReadStringFromStreamUntil(reader, tag.FClose, text, false);
            SetValueDirect(std::move(text));
            break;
        }
        }
    } catch (...) {
        end.Finish();
        throw;
    }
    end.Finish();
    return start;
}

// ---- Writing --------------------------------------------------------------------------

std::string TXmlNode::GetIndent() const
{
    // Indentation applies only in readable format: the document's step is repeated once per tree
    // level. With "  ", a node at depth 2 gets four spaces, and depth 0 gets none.
    if (Document() == nullptr || Document()->XmlFormat() != xfReadable)
        return {};
    const std::string& step = Document()->IndentString();
    const int depth = TreeDepth();
    std::string indent;
    if (depth <= 0)
        return indent;
    indent.reserve(step.size() * static_cast<size_t>(depth));
    for (int i = 0; i < depth; ++i)
        indent += step;
    return indent;
}

std::string TXmlNode::GetLineFeed() const
{
    // Readable output breaks lines with CR LF; compact output adds no line breaks at all.
    return Document() != nullptr && Document()->XmlFormat() == xfReadable ? "\r\n" : "";
}

bool TXmlNode::IsShortTag() const
{
    // Only a plain element with no value and no children is written as "<name/>". This is skipped
    // when full nodes are requested, and a node at depth 0 always gets a close tag.
    return ElementType() == xeNormal && ValueDirect().empty() && NodeCount() == 0 &&
           (Document() == nullptr || !Document()->UseFullNodes()) && TreeDepth() > 0;
}

std::string TXmlNode::WriteInner()
{
    const bool short_tag = IsShortTag();
    // The size is reserved exactly: one space before each stored entry, plus one byte for the "/"
    // of a short tag.
    size_t size = short_tag ? 1 : 0;
    if (m_attributes != nullptr)
        for (const std::string& entry : m_attributes->entries)
            size += 1 + entry.size();
    std::string inner;
    inner.reserve(size);
    if (m_attributes != nullptr) {
        for (const std::string& entry : m_attributes->entries) {
            inner += ' ';
            inner += entry;
        }
    }
    if (short_tag)
        inner += '/';
    return inner;
}

void TXmlNode::DeleteEmptyAttributes()
{
    // Walks backward so that deleting one attribute leaves the indexes still to visit unchanged.
    for (int i = AttributeCount() - 1; i >= 0; --i)
        if (AttributeValue(i).empty())
            AttributeDelete(i);
}

namespace {

// The pieces one after another, the line sized once for all of them.
void append_pieces(std::string& line, std::initializer_list<std::string_view> pieces)
{
    // Sums the piece sizes first, so the line grows only once.
    size_t size = line.size();
    for (const std::string_view piece : pieces)
        size += piece.size();
    line.reserve(size);
    for (const std::string_view piece : pieces)
        line += piece;
}

// Values up to this length go out in their tag's line; longer ones are written as they
// stand, without a copy.
constexpr size_t kValueInLine = 1024;

}

void TXmlNode::WriteToStream(fw::TStream* stream)
{
    const std::string indent = GetIndent();
    const std::string line_feed = GetLineFeed();
    const std::string& name = Name();
    const std::string& value = ValueDirect();
    // Each node's markup is gathered into few lines, one write each: every write goes
    // through the codec and the buffer below it.
    std::string line;
    switch (ElementType()) {
    case xeNormal: {
        append_pieces(line, {indent, "<", name, WriteInner(), ">"});
        // A short value stays in the tag's line. A long value flushes the line and goes out in its
        // own write, without being copied.
        if (value.size() <= kValueInLine) {
            line += value;
        } else {
            WriteStringToStream(stream, line);
            line.clear();
            WriteStringToStream(stream, value);
        }
        const int count = NodeCount();
        // Before the children, the line is flushed with a line feed, so in readable format each
        // child starts on its own line.
        if (count > 0) {
            line += line_feed;
            WriteStringToStream(stream, line);
            line.clear();
        }
        for (int i = 0; i < count; ++i) {
            TXmlNode* child = Nodes(i);
            child->WriteToStream(stream);
            const TXmlNode* next = Nodes(i + 1);
            // A line feed follows a child only when neither that child nor the next sibling is
            // text, so text stays attached to the markup around it. Past the last child, next is
            // treated as null.
            if (child->ElementType() != xeCharData &&
                (next == nullptr || next->ElementType() != xeCharData))
                WriteStringToStream(stream, line_feed);
        }
        // A short tag already ended with "/" in WriteInner. The close tag is indented only after
        // children, so "<a>v</a>" stays on one line; without children, the open tag and the close
        // tag go out in one write.
        if (!IsShortTag()) {
            const std::string_view close_indent =
                count > 0 ? std::string_view(indent) : std::string_view();
            append_pieces(line, {close_indent, "</", name, ">"});
        }
        break;
    }
    case xeComment:
        append_pieces(line, {indent, "<!--", value, "-->"});
        break;
    case xeCData:
        append_pieces(line, {indent, "<![CDATA[", value, "]]>"});
        break;
    case xeDeclaration:
        // Empty attributes are removed from the node itself before the declaration is written, so
        // an empty encoding also disappears from the tree.
        DeleteEmptyAttributes();
        append_pieces(line, {indent, "<?xml", WriteInner(), "?>"});
        break;
    case xeStylesheet:
        append_pieces(line, {indent, "<?xml-stylesheet", WriteInner(), "?>"});
        break;
    case xeDoctype:
        // Without children, the DOCTYPE is written on one line. With children, its internal subset
        // is written in brackets, and each child is followed by a line feed.
        if (NodeCount() == 0) {
            append_pieces(line, {indent, "<!DOCTYPE ", name, " ", value, ">"});
            break;
        }
        append_pieces(line, {indent, "<!DOCTYPE ", name, " ", value, " [", line_feed});
        WriteStringToStream(stream, line);
        line.clear();
        for (int i = 0; i < NodeCount(); ++i) {
            Nodes(i)->WriteToStream(stream);
            WriteStringToStream(stream, line_feed);
        }
        line = "]>";
        break;
    case xeElement:
        append_pieces(line, {indent, "<!ELEMENT ", name, " ", value, ">"});
        break;
    case xeAttList:
        append_pieces(line, {indent, "<!ATTLIST ", name, " ", value, ">"});
        break;
    case xeEntity:
        append_pieces(line, {indent, "<!ENTITY ", name, " ", value, ">"});
        break;
    case xeNotation:
        append_pieces(line, {indent, "<!NOTATION ", name, " ", value, ">"});
        break;
    case xeExclam:
        append_pieces(line, {indent, "<!", value, ">"});
        break;
    case xeQuestion:
        append_pieces(line, {indent, "<?", value, "?>"});
        break;
    case xeCharData:
        // Text goes out unindented and leaves line empty, so the final write below adds nothing.
        WriteStringToStream(stream, value);
        break;
    case xeUnknown:
        append_pieces(line, {indent, "<", value, ">"});
        break;
    default:
        // Thrown before anything of this node has been written.
        throw fw::EFilerError("Illegal element type");
    }
    // Writes the last pending piece of the node: the whole markup for most types, or the close tag
    // or "]>" for containers.
    WriteStringToStream(stream, line);
    // Asking the stream where it stands costs a call through every layer; only a
    // listener needs it.
    if (Document() != nullptr && Document()->OnProgress)
        Document()->DoProgress(stream->Position());
}

std::string TXmlNode::WriteToString()
{
    // Writes into an in-memory stream and returns its data. Progress events still fire when a
    // listener is set.
    TxdStringStream stream("");
    WriteToStream(&stream);
    return stream.DataString();
}

}
