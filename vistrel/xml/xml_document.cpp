/*
 * Keeps an XML document as a list of top-level nodes inside one container node: a declaration, an
 * optional comment or stylesheet, a doctype and the root element. Loading wraps the stream in a
 * buffered reader and a codec stream, parses top-level nodes one after another and then checks the
 * document's shape. Saving writes each top-level node followed by a line feed. The codec stream is
 * visible to the nodes through m_codec_stream only while a load or save runs. Entity references
 * are resolved on request, and doctype entities holding markup are parsed into nodes in place,
 * bounded by a chain of entity names and a node budget.
 */
#include "xml/xml_document.h"

#include "xml/xml_encodings.h"
#include "xml/xml_markup.h"

#include <algorithm>

namespace vistrel {

// The container is made before Clear runs, because Clear fills it with the default declaration and
// an empty node.
TXmlDocument::TXmlDocument() : m_root_nodes(new TXmlNode(this))
{
    Clear();
}

// Delegating first means Root() finds the node Clear made, which then takes the name.
TXmlDocument::TXmlDocument(std::string_view root_name) : TXmlDocument()
{
    Root()->SetName(root_name);
}

TXmlDocument::~TXmlDocument() = default;

// Only these options and the two node handlers are reset; m_parser_warnings and the progress and
// Unicode-loss handlers keep their values.
void TXmlDocument::SetDefaults()
{
    m_external_encoding = se8Bit;
    m_xml_format = xfCompact;
    m_write_on_default = true;
    m_binary_encoding = xbeBase64;
    m_utf8_encoded = false;
    m_indent_string = "  ";
    m_drop_comments_on_parse = false;
    m_use_full_nodes = false;
    m_sort_attributes = false;
    m_float_allow_scientific = true;
    m_float_significant_digits = 6;
    OnNodeNew = nullptr;
    OnNodeLoaded = nullptr;
}

// Afterwards there are exactly two top-level nodes: the declaration at index 0 and a nameless node
// at index 1, which the named constructor reaches through Root().
void TXmlDocument::Clear()
{
    SetDefaults();
    m_root_nodes->Clear();
    TXmlNode* declaration = m_root_nodes->NodeNew("xml");
    declaration->SetElementType(xeDeclaration);
    declaration->AttributeAdd("version", "1.0");
    declaration->AttributeAdd("encoding", "windows-1252");
    m_root_nodes->NodeNew("");
}

// Empty means there is no top-level node of normal type, or the one found reports itself clear.
bool TXmlDocument::IsEmpty() const
{
    const TXmlNode* root = Root();
    return root == nullptr || root->IsClear();
}

// A document source copies the listed options and the whole node tree, and a node source copies
// only its tree into the container. Any other source goes to the base class. Assigning a document
// to itself returns early.
void TXmlDocument::Assign(fw::TPersistent* source)
{
    if (auto* document = dynamic_cast<TXmlDocument*>(source)) {
        if (document == this)
            return;
        m_binary_encoding = document->m_binary_encoding;
        m_drop_comments_on_parse = document->m_drop_comments_on_parse;
        m_external_encoding = document->m_external_encoding;
        m_parser_warnings = document->m_parser_warnings;
        m_indent_string = document->m_indent_string;
        m_use_full_nodes = document->m_use_full_nodes;
        m_utf8_encoded = document->m_utf8_encoded;
        m_write_on_default = document->m_write_on_default;
        m_xml_format = document->m_xml_format;
        m_sort_attributes = document->m_sort_attributes;
        m_root_nodes->Assign(document->m_root_nodes.get());
        return;
    }
    if (auto* node = dynamic_cast<TXmlNode*>(source)) {
        m_root_nodes->Assign(node);
        return;
    }
    fw::TPersistent::Assign(source);
}

void TXmlDocument::CopyFrom(TXmlDocument* source)
{
    if (source != nullptr)
        Assign(source);
}

// A declaration counts only at index 0; one anywhere else is not found, so the setters below would
// add another at the front.
TXmlNode* TXmlDocument::Declaration() const
{
    TXmlNode* first = m_root_nodes->Nodes(0);
    return first != nullptr && first->ElementType() == xeDeclaration ? first : nullptr;
}

std::string TXmlDocument::VersionString() const
{
    const TXmlNode* declaration = Declaration();
    return declaration != nullptr ? declaration->AttributeByName("version") : std::string();
}

// Equal values return early; with no declaration the current value is empty, so an empty version
// never creates one.
void TXmlDocument::SetVersionString(std::string_view version)
{
    if (version == VersionString())
        return;
    if (Declaration() == nullptr && !version.empty())
        m_root_nodes->NodeNewAtIndex(0, "xml")->SetElementType(xeDeclaration);
    if (TXmlNode* declaration = Declaration())
        declaration->SetAttributeByName("version", version);
}

std::string TXmlDocument::EncodingString() const
{
    const TXmlNode* declaration = Declaration();
    return declaration != nullptr ? declaration->AttributeByName("encoding") : std::string();
}

void TXmlDocument::SetEncodingString(std::string_view encoding)
{
    // As with the version, an empty encoding on a document without a declaration returns here,
    // before one is made.
    if (encoding == EncodingString())
        return;
    if (Declaration() == nullptr)
        m_root_nodes->NodeNewAtIndex(0, "xml")->SetElementType(xeDeclaration);
    Declaration()->SetAttributeByName("encoding", encoding);
}

std::string TXmlDocument::CommentString() const
{
    const TXmlNode* comment = m_root_nodes->NodeByElementType(xeComment);
    return comment != nullptr ? comment->ValueAsString() : std::string();
}

// The first comment node at top level takes the value. Without one, a non-empty comment is
// inserted at index 1, after the place of the declaration; an empty comment then changes nothing.
void TXmlDocument::SetCommentString(std::string_view comment)
{
    TXmlNode* node = m_root_nodes->NodeByElementType(xeComment);
    if (node == nullptr && !comment.empty()) {
        node = m_root_nodes->NodeNewAtIndex(1, "");
        if (node != nullptr)
            node->SetElementType(xeComment);
    }
    if (node != nullptr)
        node->SetValueAsString(comment);
}

TXmlNode* TXmlDocument::Root() const
{
    return m_root_nodes->NodeByElementType(xeNormal);
}

// The stylesheet node is found or inserted at index 1. With no top-level node at all,
// NodeByElementType never finds the kept node, so each such call makes another one.
TXmlNode* TXmlDocument::StyleSheetNode()
{
    if (TXmlNode* found = m_root_nodes->NodeByElementType(xeStylesheet))
        return found;
    if (m_root_nodes->NodeCount() >= 1) {
        TXmlNode* node = m_root_nodes->NodeNewAtIndex(1, "");
        node->SetElementType(xeStylesheet);
        return node;
    }
    // No place at position 1: the node stays the document's, outside the tree.
    m_detached_nodes.emplace_back(new TXmlNode(this, xeStylesheet));
    return m_detached_nodes.back().get();
}

// The Do methods call a handler only when one is set, so callers need no check of their own.
void TXmlDocument::DoNodeNew(TXmlNode* node)
{
    if (OnNodeNew)
        OnNodeNew(this, node);
}

void TXmlDocument::DoNodeLoaded(TXmlNode* node)
{
    if (OnNodeLoaded)
        OnNodeLoaded(this, node);
}

void TXmlDocument::DoProgress(int64_t size)
{
    if (OnProgress)
        OnProgress(this, size);
}

void TXmlDocument::DoUnicodeLoss(fw::TObject*)
{
    if (OnUnicodeLoss)
        OnUnicodeLoss(this);
}

// ---- Loading --------------------------------------------------------------------------

namespace {

// Frees the codec stream of a load or save and forgets it, also on an error.
class CodecStreamScope {
public:
    // Publishes the codec in the document's slot for the nodes to use during a parse or write. The
    // destructor body clears the slot before m_codec is destroyed, so no node sees a freed stream,
    // even after a throw.
    CodecStreamScope(TxdCodecStream*& slot, TxdCodecStream* codec) : m_slot(slot), m_codec(codec)
    {
        m_slot = codec;
    }
    ~CodecStreamScope() { m_slot = nullptr; }
    TxdCodecStream* get() const { return m_codec.get(); }

private:
    TxdCodecStream*& m_slot;
    fw::TOwned<TxdCodecStream> m_codec;
};

// The flag picks the codec class at the start; ReadFromStream may still switch an 8-bit codec to
// UTF-8.
TxdCodecStream* new_codec_stream(bool utf8, fw::TStream* stream)
{
    if (utf8)
        return new TxdUtf8Stream(stream);
    return new TxdAnsiStream(stream);
}

}

void TXmlDocument::LoadFromFile(const QString& file_name)
{
    // Other writers are shut out while the file is read; the stream closes when it leaves scope.
    fw::TFileStream file(file_name, fw::fmOpenRead | fw::fmShareDenyWrite);
    LoadFromStream(&file);
}

void TXmlDocument::LoadFromStream(fw::TStream* stream)
{
    TxdBufferedReadStream buffered(stream);
    CodecStreamScope codec(m_codec_stream, new_codec_stream(m_utf8_encoded, &buffered));
    codec.get()->OnUnicodeLoss = [this](fw::TObject* sender) { DoUnicodeLoss(sender); };
    ReadFromStream(codec.get());
    // The codec's final encoding becomes the one used when saving. A UTF-8 stream, or a
    // declaration naming UTF-8, also sets m_utf8_encoded, so the next load or save picks the UTF-8
    // codec.
    m_external_encoding = codec.get()->Encoding();
    if (m_external_encoding == seUTF8 ||
        CompareTextIgnoringCase(EncodingString(), "UTF-8", false) == 0)
        m_utf8_encoded = true;
}

// No codec stream is published here, so outside a load the declaration-driven switch to UTF-8 in
// ReadFromStream is skipped.
void TXmlDocument::ReadFromString(std::string_view text)
{
    TxdStringStream stream(text);
    ReadFromStream(&stream);
}

// Parses top-level nodes until the stream's end, keeping each kept node's start position for
// errors. A node that parses to nothing is deleted at once, so starts stays aligned with node
// indices.
void TXmlDocument::ReadFromStream(fw::TStream* stream)
{
    m_abort_parsing = false;
    m_root_nodes->Clear();
    DoProgress(0);
    TxdTextCursor cursor(m_utf8_encoded, dynamic_cast<const TxdCodecStream*>(stream));
    // Where each top-level node starts, for the errors about the document's shape.
    std::vector<TxdTextPosition> starts;
    do {
        TXmlNode* node = m_root_nodes->NodeNew("");
        const TxdTextPosition start = node->ParseFromStream(stream, cursor);
        // An abort requested during parsing leaves the nodes read so far and skips the shape
        // checks and the final progress call.
        if (m_abort_parsing)
            return;
        // A declaration of UTF-8 in an 8-bit stream: the rest is read as UTF-8. A stream
        // found to be UTF-16 by its bytes stays so, whatever it declares.
        if (node->ElementType() == xeDeclaration && m_codec_stream != nullptr &&
            m_codec_stream->Encoding() == se8Bit && node->HasAttribute("encoding") &&
            node->AttributeByName("encoding") == "UTF-8")
            m_codec_stream->SetEncoding(seUTF8);
        if (node->IsClear())
            m_root_nodes->NodeDelete(m_root_nodes->NodeCount() - 1);
        else
            starts.push_back(start);
    } while (stream->Position() < stream->Size());
    DoProgress(stream->Size());

    auto raise = [](const char* message, TxdTextPosition where) {
        fw::EFilerError error(message);
        AppendTextPosition(error, where);
        throw error;
    };
    // The index of each type's first and second node.
    struct Seen {
        int count = 0;
        int first = -1;
        int second = -1;
        // last serves the doctype check, which compares the last doctype with the last element.
        int last = -1;
        void add(int index)
        {
            if (count == 0)
                first = index;
            else if (count == 1)
                second = index;
            ++count;
            last = index;
        }
    };
    Seen elements;
    Seen cdata;
    Seen declarations;
    Seen doctypes;
    for (int i = 0; i < m_root_nodes->NodeCount(); ++i) {
        switch (m_root_nodes->Nodes(i)->ElementType()) {
        case xeNormal:
            elements.add(i);
            break;
        case xeCData:
            cdata.add(i);
            break;
        case xeDeclaration:
            declarations.add(i);
            break;
        case xeDoctype:
            doctypes.add(i);
            break;
        default:
            break;
        }
    }
    const auto at = [&](int index) { return starts[static_cast<size_t>(index)]; };
    // A missing root always raises; every later check runs only with parser warnings on.
    if (elements.count == 0)
        raise("No root element found in xml", cursor.Position());
    if (!m_parser_warnings)
        return;
    // For top-level nodes declaration, element, element, elements.second is 2, so the error points
    // where the node at index 2 began.
    if (elements.count > 1)
        raise("More than one root element found in xml", at(elements.second));
    if (declarations.count > 1)
        raise("More than one xml declaration found in xml", at(declarations.second));
    // A single declaration placed after a comment, at index 1, is reported at its own start.
    if (declarations.count == 1 && m_root_nodes->Nodes(0)->ElementType() != xeDeclaration)
        raise("Xml declaration must be first element", at(declarations.first));
    if (doctypes.count > 1)
        raise("More than one doctype declaration found in root", at(doctypes.second));
    // A doctype at index 1 with the element at 2 passes. An element at 1 with the doctype at 2
    // gives 1 < 2 and raises.
    if (doctypes.count == 1 && elements.last < doctypes.last)
        raise("Doctype declaration found after root element", at(doctypes.last));
    if (cdata.count > 0)
        raise("No CDATA allowed in root", at(cdata.first));
}

void TXmlDocument::ParseDTD(TXmlNode* node, fw::TStream* stream)
{
    TxdTextCursor cursor(m_utf8_encoded, dynamic_cast<const TxdCodecStream*>(stream));
    ParseDTD(node, stream, cursor);
}

// Reads the doctype's header up to '>' or '['. The first item becomes the node's name and the rest
// its value. After '[', each declaration of the internal subset is parsed as a child node until
// ']' or the stream ends, and then the text up to '>' is skipped.
void TXmlDocument::ParseDTD(TXmlNode* node, fw::TStream* stream, TxdTextCursor& cursor)
{
    // The copy holds the position before the header, so a bad name is reported where the name
    // starts after leading blanks.
    const TxdTextCursor at_text = cursor;
    std::string text;
    char c = 0;
    bool found = false;
    while (stream->Read(&c, 1) == 1) {
        cursor.Advance(c);
        if (c == '>' || c == '[') {
            found = true;
            break;
        }
        text.push_back(c);
    }
    // Without '>' or '[' the stream has ended, and the node keeps no name or value.
    if (!found)
        return;
    std::vector<std::string> items;
    ParseAttributes(text, 0, text.size(), items);
    if (!items.empty()) {
        try {
            node->SetName(items.front());
        } catch (fw::Exception& error) {
            AppendTextPosition(error, PositionAfterBlanks(at_text, text));
            throw;
        }
        std::string value;
        // Items note, SYSTEM and "note.dtd" give the name note and the value SYSTEM "note.dtd";
        // the CR LF joins, and any CR LF inside an item, become single spaces.
        for (size_t i = 1; i < items.size(); ++i)
            value += (i > 1 ? "\r\n" : "") + items[i];
        for (size_t at = value.find("\r\n"); at != std::string::npos; at = value.find("\r\n", at))
            value.replace(at, 2, " ");
        node->SetValueDirect(TrimControls(value));
    }
    if (c == '[') {
        for (;;) {
            node->NodeNew("")->ParseFromStream(stream, cursor);
            bool more = false;
            while (stream->Read(&c, 1) == 1) {
                cursor.Advance(c);
                if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
                    continue;
                more = true;
                break;
            }
            if (!more || c == ']')
                break;
            // The non-blank character just read starts the next declaration, so the stream and the
            // cursor both step back over it.
            stream->Seek(-1, fw::soCurrent);
            cursor.StepBack(c);
        }
        while (stream->Read(&c, 1) == 1) {
            cursor.Advance(c);
            if (c == '>')
                break;
        }
    }
}

// ---- Saving ---------------------------------------------------------------------------

void TXmlDocument::SaveToFile(const QString& file_name)
{
    // fmCreate replaces a file that already exists.
    fw::TFileStream file(file_name, fw::fmCreate);
    SaveToStream(&file);
}

void TXmlDocument::SaveToStream(fw::TStream* stream)
{
    TxdBufferedWriteStream buffered(stream);
    {
        // The codec takes the encoding found at the last load (se8Bit after Clear) and is released
        // before the flush below.
        CodecStreamScope codec(m_codec_stream, new_codec_stream(m_utf8_encoded, &buffered));
        codec.get()->SetEncoding(m_external_encoding);
        WriteToStream(codec.get());
    }
    // Flushed here, so that a stream that takes too little is reported.
    buffered.FlushBuffer();
}

std::string TXmlDocument::WriteToString()
{
    TxdStringStream stream("");
    // No codec stream is published in the slot for this write.
    WriteToStream(&stream);
    return stream.DataString();
}

std::string TXmlDocument::GetLineFeed() const
{
    // Readable format ends lines with CR LF, compact with LF alone.
    return m_xml_format == xfReadable ? "\r\n" : "\n";
}

void TXmlDocument::WriteToStream(fw::TStream* stream)
{
    // Without parser warnings, a document with no root element is still written.
    if (Root() == nullptr && m_parser_warnings)
        throw fw::EFilerError("XML root element not defined.");
    DoProgress(0);
    const std::string line_feed = GetLineFeed();
    // Every top-level node, the declaration included, gets a line feed after it, so the output
    // ends with one.
    for (int i = 0; i < m_root_nodes->NodeCount(); ++i) {
        m_root_nodes->Nodes(i)->WriteToStream(stream);
        WriteStringToStream(stream, line_feed);
    }
    DoProgress(stream->Size());
}

// ---- Entities -------------------------------------------------------------------------

namespace {

// Nodes an entity expansion may add before the expansion is refused, and how many
// entities may be expanded one inside another.
constexpr int kMaxEntityNodes = 100000;
constexpr size_t kMaxEntityNesting = 8;

struct ParsedEntity {
    std::string before;
    std::string reference;
    std::string after;
};

// Splits at the first '&' and the first ';' after it. For a&amp;b this gives before a, reference
// amp and after b. For a&b, with no ';', it gives before a and after b, dropping the '&' and
// leaving the reference empty. Text without '&' goes whole into after.
ParsedEntity ParseEntity(std::string_view text)
{
    ParsedEntity parts;
    const size_t ampersand = text.find('&');
    if (ampersand == std::string_view::npos) {
        parts.after = text;
        return parts;
    }
    parts.before = text.substr(0, ampersand);
    const size_t semicolon = text.find(';', ampersand + 1);
    if (semicolon == std::string_view::npos) {
        parts.after = text.substr(ampersand + 1);
        return parts;
    }
    parts.reference = text.substr(ampersand + 1, semicolon - ampersand - 1);
    parts.after = text.substr(semicolon + 1);
    return parts;
}

}

// Searches top-level doctypes in order, and the first entity child of that name wins. Its value is
// trimmed and unquoted. An unknown name gives an empty string, which callers treat as not found.
std::string TXmlDocument::EntityByName(std::string_view name) const
{
    for (int i = 0; i < m_root_nodes->NodeCount(); ++i) {
        const TXmlNode* doctype = m_root_nodes->Nodes(i);
        if (doctype->ElementType() != xeDoctype)
            continue;
        for (int j = 0; j < doctype->NodeCount(); ++j) {
            const TXmlNode* entity = doctype->Nodes(j);
            if (entity->ElementType() == xeEntity && entity->Name() == name)
                return UnquoteString(TrimControls(entity->ValueDirect()));
        }
    }
    return {};
}

// State shared by one ResolveEntityReferences run. It records, for each node an expansion
// inserted, the chain of entity names the node came from, plus the total nodes added across the
// run.
struct TXmlDocument::EntityExpansion {
    // The entities being expanded around the nodes an expansion made.
    std::vector<std::pair<const TXmlNode*, std::vector<std::string>>> chains;
    int nodes_added = 0;

    // Nodes are matched by address, with a linear search over every recorded chain.
    const std::vector<std::string>* chain_of(const TXmlNode* node) const
    {
        for (const auto& [made, chain] : chains)
            if (made == node)
                return &chain;
        return nullptr;
    }
};

// Parses an entity's markup into nodes placed among receiver's children from index on;
// the count placed.
int TXmlDocument::ExpandEntity(const std::string& markup, TXmlNode* receiver, int index,
                               const std::vector<std::string>& chain, EntityExpansion& expansion)
{
    int placed = 0;
    TxdStringStream stream(markup);
    // Each pass reads one node from the markup; a node that comes back empty is dropped without
    // counting against the budget.
    while (stream.Position() < stream.Size()) {
        fw::TOwned<TXmlNode> node(new TXmlNode(this));
        node->ReadFromStream(&stream);
        if (node->IsEmpty())
            continue;
        // The node and all its descendants count before insertion, so three nodes with two
        // children each add 9. On a throw, the unreleased node is freed rather than left in the
        // tree.
        expansion.nodes_added += 1 + node->TotalNodeCount();
        if (expansion.nodes_added > kMaxEntityNodes)
            throw fw::EFilerError("Too many entity expansions");
        // Recorded so that, when the child loop reaches this node, it resolves with its own chain
        // and cannot expand again an entity it came from.
        expansion.chains.emplace_back(node.get(), chain);
        receiver->NodeInsert(index + placed, node.release());
        ++placed;
    }
    return placed;
}

void TXmlDocument::ResolveNodeEntities(TXmlNode* node, const std::vector<std::string>& outer_chain,
                                       EntityExpansion& expansion)
{
    // A node made by an expansion takes the chain recorded for it; any other node inherits the
    // caller's chain.
    const std::vector<std::string>* made_chain = expansion.chain_of(node);
    const std::vector<std::string> chain = made_chain != nullptr ? *made_chain : outer_chain;

    // An expansion is refused for an empty reference, for a name already in the chain (a loop such
    // as a referring to b referring to a), or for a value without '<', which stays text. Reaching
    // the nesting limit raises instead of refusing.
    auto expandable = [&](const ParsedEntity& parts, std::string& markup) {
        if (parts.reference.empty() ||
            std::find(chain.begin(), chain.end(), parts.reference) != chain.end())
            return false;
        markup = EntityByName(parts.reference);
        if (markup.find('<') == std::string::npos)
            return false;
        if (chain.size() >= kMaxEntityNesting)
            throw fw::EFilerError("Too many entity expansions");
        return true;
    };

    if (!node->ValueDirect().empty()) {
        const ParsedEntity parts = ParseEntity(node->ValueDirect());
        std::string markup;
        // Markup in a normal node's value goes among that node's own children from index 0. In a
        // character-data node it goes to the parent, right after the node. Other element types are
        // not expanded.
        TXmlNode* receiver = node->ElementType() == xeNormal     ? node
                             : node->ElementType() == xeCharData ? node->Parent()
                                                                 : nullptr;
        if (receiver != nullptr && expandable(parts, markup)) {
            std::vector<std::string> inner_chain = chain;
            inner_chain.push_back(parts.reference);
            const int start = receiver == node ? 0 : node->IndexInParent() + 1;
            const int placed = ExpandEntity(markup, receiver, start, inner_chain, expansion);
            // Only the first reference of a value is expanded here. For character data x &e; y
            // with e being <b/>, the node keeps x, <b/> follows it, and a new node holds y. That
            // new node keeps the outer chain, and the child loop later handles its own references.
            if (placed > 0) {
                const bool only_blanks = TrimControls(parts.before).empty();
                node->SetValueDirect(node->ElementType() == xeCharData && only_blanks
                                         ? std::string()
                                         : parts.before);
                if (!TrimControls(parts.after).empty()) {
                    auto* rest = new TXmlNode(this, xeCharData);
                    rest->SetValueDirect(parts.after);
                    receiver->NodeInsert(start + placed, rest);
                    expansion.chains.emplace_back(rest, chain);
                }
            }
        }
    }

    // In attribute values every reference becomes the entity's text, even text holding markup, and
    // an unknown name is written back as &name;. With x being 1, a&x;b&c gives a1b&c: the trailing
    // '&' without ';' is put back.
    for (int i = 0; i < node->AttributeCount(); ++i) {
        std::string remaining = node->AttributeValue(i);
        if (remaining.find('&') == std::string::npos)
            continue;
        std::string rebuilt;
        for (;;) {
            ParsedEntity parts = ParseEntity(remaining);
            rebuilt += parts.before;
            if (parts.reference.empty()) {
                // An ampersand without a semicolon stays as it was.
                if (remaining.find('&') != std::string::npos)
                    rebuilt += "&";
                remaining = std::move(parts.after);
                break;
            }
            const std::string value = EntityByName(parts.reference);
            rebuilt += value.empty() ? "&" + parts.reference + ";" : value;
            remaining = std::move(parts.after);
        }
        rebuilt += remaining;
        node->SetAttributeValue(i, rebuilt);
    }

    // NodeCount is read on each pass, so nodes inserted at or after the current index are visited
    // too.
    for (int i = 0; i < node->NodeCount(); ++i)
        ResolveNodeEntities(node->Nodes(i), chain, expansion);
    // Going backwards keeps deletions from shifting nodes not yet checked. Any empty character
    // data is removed, including nodes emptied above.
    for (int i = node->NodeCount() - 1; i >= 0; --i)
        if (node->Nodes(i)->ElementType() == xeCharData && node->Nodes(i)->ValueDirect().empty())
            node->NodeDelete(i);
}

// Only the root's subtree is visited, not the doctype or the other top-level nodes, and each call
// starts with a fresh budget.
void TXmlDocument::ResolveEntityReferences()
{
    TXmlNode* root = Root();
    if (root == nullptr)
        return;
    EntityExpansion expansion;
    ResolveNodeEntities(root, {}, expansion);
}
}
