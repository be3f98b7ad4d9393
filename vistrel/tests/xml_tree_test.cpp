// The node tree, its attributes, searches, comparison, order and copies, and the
// document's options and special top-level nodes.

#include "xml/xml_document.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xml_tree_tests {

using namespace vistrel;

namespace {

using xml_test::message_of;

// Joins the names of the direct children in index order with commas, and gives an empty string for
// a node without children.
std::string names_of(const TXmlNode* node)
{
    std::string names;
    for (int i = 0; i < node->NodeCount(); ++i)
        names += (i > 0 ? "," : "") + node->Nodes(i)->Name();
    return names;
}

}

TEST(XmlTree, ChildrenByIndex)
{
    TXmlDocument document("r");
    TXmlNode* root = document.Root();
    TXmlNode* a = root->NodeNew("a");
    root->NodeNew("b");
    // Nodes returns nullptr for any index outside 0 to NodeCount() - 1 instead of raising.
    EXPECT_EQ(root->Nodes(-1), nullptr);
    EXPECT_EQ(root->Nodes(2), nullptr);
    EXPECT_EQ(root->Nodes(0), a);

    // NodeInsert at NodeCount() appends; the test never frees this heap node, which belongs to the
    // tree from here on.
    auto* appended = new TXmlNode(&document, "c");
    root->NodeInsert(root->NodeCount(), appended);
    EXPECT_EQ(root->Nodes(2), appended);
    TXmlNode beyond(&document, "d");
    // An index past NodeCount() is ignored, so the stack node is never inserted and the count
    // stays 3.
    root->NodeInsert(root->NodeCount() + 1, &beyond);
    EXPECT_EQ(root->NodeCount(), 3);
    // NodeNewAtIndex also returns nullptr for an index past the end and creates nothing.
    EXPECT_EQ(root->NodeNewAtIndex(5, "x"), nullptr);
    EXPECT_EQ(root->NodeNewAtIndex(0, "first")->Name(), "first");
    EXPECT_EQ(names_of(root), "first,a,b,c");

    // Swaps "first" at index 0 with "c" at index 3.
    root->NodeExchange(0, 3);
    root->NodeExchange(0, 9); // out of range: nothing
    EXPECT_EQ(names_of(root), "c,a,b,first");
    // NodeRemove returns the index the node had, 1, and frees it; the second call looks up the old
    // pointer, finds nothing and returns -1.
    EXPECT_EQ(root->NodeRemove(a), 1);
    EXPECT_EQ(root->NodeRemove(a), -1); // freed and gone
    // An index out of range makes NodeDelete do nothing.
    root->NodeDelete(7);
    EXPECT_EQ(names_of(root), "c,b,first");

    // An extracted node is the caller's and knows no parent any more.
    TXmlNode* b = root->NodeByName("B");
    EXPECT_EQ(root->NodeExtract(b), b);
    EXPECT_EQ(b->Parent(), nullptr);
    // A node without a parent has depth -1, like the root node list.
    EXPECT_EQ(b->TreeDepth(), -1);
    EXPECT_EQ(root->NodeExtract(b), nullptr);
    // The tree no longer owns the extracted node, so fw::Free releases it here.
    fw::Free(b);

    // Delete takes the node out of its parent's list.
    root->Nodes(0)->Delete();
    EXPECT_EQ(names_of(root), "first");
}

TEST(XmlTree, NamesDepthsAndPaths)
{
    TXmlDocument document("r");
    TXmlNode* root = document.Root();
    // A space is illegal in a name, so SetName raises and keeps the old name.
    EXPECT_EQ(message_of([&] { root->SetName("a b"); }), "Illegal character in node name \"a b\"");
    EXPECT_EQ(root->Name(), "r");
    // An empty name is accepted.
    root->SetName("");
    EXPECT_EQ(root->Name(), "");
    root->SetName("r");

    TXmlNode* child = root->NodeNew("c");
    TXmlNode* grandchild = child->NodeNew("g");
    // The root node list sits above the root element at depth -1, so the root element is at 0 and
    // its grandchild at 2.
    EXPECT_EQ(document.RootNodeList()->TreeDepth(), -1);
    EXPECT_EQ(root->TreeDepth(), 0);
    EXPECT_EQ(grandchild->TreeDepth(), 2);
    EXPECT_EQ(root->FullPath(), "/r");
    EXPECT_EQ(grandchild->FullPath(), "/r/c/g");
    // TotalNodeCount counts only descendants, c and g, and not the node itself.
    EXPECT_EQ(root->TotalNodeCount(), 2);

    grandchild->AttributeAdd("Index", 7);
    // The trailing group 0007 is the Index attribute's 7 padded to four digits.
    EXPECT_EQ(grandchild->CascadedName(), "0000_r0000_c0000_g0007");
    EXPECT_EQ(grandchild->IndexInParent(), 0);
    // The root node list has no parent, so its index is -1.
    EXPECT_EQ(document.RootNodeList()->IndexInParent(), -1);
}

TEST(XmlTree, SearchesByNameAndPath)
{
    TXmlDocument document("r");
    TXmlNode* root = document.Root();
    TXmlNode* a = root->NodeNew("a");
    TXmlNode* deep = a->NodeNew("item");
    TXmlNode* top = root->NodeNew("item");
    root->NodeNew("ITEM")->AttributeAdd("id", "x7");

    EXPECT_EQ(document.RootNodeList()->FindNode("item"), deep); // document order, any depth
    // A path starting with "/" is matched level by level from the top, so it picks the direct
    // child item and not the deeper one.
    EXPECT_EQ(document.RootNodeList()->FindNode("/r/item"), top);
    // Each step of a path also ignores case.
    EXPECT_EQ(document.RootNodeList()->FindNode("/R/A/Item"), deep);
    EXPECT_EQ(document.RootNodeList()->FindNode("missing"), nullptr);

    std::vector<TXmlNode*> found;
    document.RootNodeList()->FindNodes("item", found);
    // FindNodes collects every match in document order, "ITEM" included.
    EXPECT_EQ(found, (std::vector<TXmlNode*>{deep, top, root->Nodes(2)}));
    // NodesByName looks only at direct children, so deep drops out, and found holds only the new
    // result.
    root->NodesByName("Item", &found);
    EXPECT_EQ(found.size(), 2U);

    // The search starts at the given index: from 2 it finds ITEM, and from 3 it finds nothing.
    EXPECT_EQ(root->NodeIndexByNameFrom("item", 2), 2);
    EXPECT_EQ(root->NodeIndexByNameFrom("item", 3), -1);
    // Attribute name and value are compared without regard to case here.
    EXPECT_EQ(root->NodeByAttributeValue("item", "ID", "X7"), root->Nodes(2));
    // With false, a search from the root node list, two levels above ITEM, finds nothing.
    EXPECT_EQ(document.RootNodeList()->NodeByAttributeValue("item", "id", "x7", false), nullptr);
    EXPECT_EQ(root->NodeFindOrCreate("a"), a);
    // A missing name is appended as a new child at index 3, after a, item and ITEM.
    EXPECT_EQ(root->NodeFindOrCreate("b")->IndexInParent(), 3);
    EXPECT_EQ(root->NodeByElementType(xeComment), nullptr);
}

TEST(XmlTree, Attributes)
{
    TXmlDocument document("r");
    TXmlNode* node = document.Root();
    // AttributeAdd appends even when the name already exists, so two "a" entries coexist and
    // lookups by name return the first.
    node->AttributeAdd("a", "1");
    node->AttributeAdd("a", "x<y & \"z\"");
    EXPECT_EQ(node->AttributeCount(), 2);
    EXPECT_EQ(node->AttributeByName("A"), "1");
    EXPECT_EQ(node->AttributeIndexByName("a"), 0);
    // AttributePair escapes <, & and the double quote for output, while AttributeValue returns the
    // plain text.
    EXPECT_EQ(node->AttributePair(1), "a=\"x&lt;y &amp; &quot;z&quot;\"");
    EXPECT_EQ(node->AttributeValue(1), "x<y & \"z\"");

    // An entry as markup wrote it keeps its quotes; its value has none.
    node->AttributeAddPair("s='it''s'");
    EXPECT_EQ(node->AttributePair(2), "s='it''s'");
    // The doubled single quote inside single quotes reads as one quote.
    EXPECT_EQ(node->AttributeValue(2), "it's");

    node->SetAttributeByName("a", "2"); // in place
    node->SetAttributeByName("new", "3");
    EXPECT_EQ(node->AttributeName(0), "a");
    EXPECT_EQ(node->AttributeValue(0), "2");
    EXPECT_EQ(node->AttributeName(3), "new");
    // An index out of range is ignored on write and reads back as empty.
    node->SetAttributeValue(9, "ignored");
    EXPECT_EQ(node->AttributeValue(9), "");
    // After the swap "new" is at 0, and deleting it leaves three entries.
    node->AttributeExchange(0, 3);
    EXPECT_EQ(node->AttributeName(0), "new");
    node->AttributeDelete(0);
    EXPECT_EQ(node->AttributeCount(), 3);
    // HasAttribute ignores case as well.
    EXPECT_TRUE(node->HasAttribute("S"));
    node->AttributesClear();
    EXPECT_EQ(node->AttributeCount(), 0);
    EXPECT_EQ(node->AttributeByName("a"), "");
}

TEST(XmlTree, SortedAttributesRefuseReplacement)
{
    TXmlDocument document("r");
    // With sorting on, each add goes to its place by name, so "a" ends up before "b".
    document.SetSortAttributes(true);
    TXmlNode* node = document.Root()->NodeNew("n");
    node->AttributeAdd("b", "2");
    node->AttributeAdd("a", "1");
    node->AttributeAdd("A", "1"); // equal without regard to case: dropped
    EXPECT_EQ(node->AttributeCount(), 2);
    EXPECT_EQ(node->AttributeName(0), "a");
    const std::string refused = "Operation not allowed on sorted list";
    // Any change to the value or position of an existing entry raises, and b keeps its 2.
    EXPECT_EQ(message_of([&] { node->SetAttributeValue(0, "9"); }), refused);
    EXPECT_EQ(message_of([&] { node->SetAttributeByName("b", "9"); }), refused);
    EXPECT_EQ(message_of([&] { node->AttributeExchange(0, 1); }), refused);
    EXPECT_EQ(node->AttributeValue(1), "2");
    // A name not yet present takes the add path, which a sorted list allows.
    node->SetAttributeByName("c", "3"); // a new one is added
    EXPECT_EQ(node->AttributeCount(), 3);
}

TEST(XmlTree, EqualityListsMismatchesParentFirst)
{
    TXmlDocument document("r");
    TXmlNode* left = document.Root()->NodeNew("n");
    TXmlNode* right = document.Root()->NodeNew("n");
    left->SetValueAsString("one");
    right->SetValueAsString("two");
    fw::TList mismatches;
    // Only name and value are compared, and the differing values put left alone into the list.
    EXPECT_FALSE(left->IsEqualTo(right, {xcNodeName, xcNodeValue}, &mismatches));
    ASSERT_EQ(mismatches.Count(), 1);
    EXPECT_EQ(mismatches.Items(0), left);

    right->SetValueAsString("ONE");
    left->NodeNew("c")->SetValueAsString("x");
    right->NodeNew("c")->SetValueAsString("y");
    mismatches.Clear();
    // The values now match without regard to case, the child values differ, and so only the left
    // child is listed.
    EXPECT_FALSE(left->IsEqualTo(right, {xcNodeValue, xcChildValues, xcChildCount, xcAttribCount},
                                 &mismatches));
    ASSERT_EQ(mismatches.Count(), 1); // the parent itself matched
    EXPECT_EQ(mismatches.Items(0), left->Nodes(0));

    left->SetValueAsString("other");
    mismatches.Clear();
    // xcRecursive applies the value check to the child as well as to the node itself.
    EXPECT_FALSE(left->IsEqualTo(right, {xcNodeValue, xcRecursive}, &mismatches));
    // The child was found first, but the mismatching parent goes before it.
    ASSERT_EQ(mismatches.Count(), 2);
    EXPECT_EQ(mismatches.Items(0), left);
    EXPECT_EQ(mismatches.Items(1), left->Nodes(0));
    // A null node never counts as equal.
    EXPECT_FALSE(left->IsEqualTo(nullptr, {xcNodeName}));
    // Names, child names and attribute names all match, so with no list given the call returns
    // true.
    EXPECT_TRUE(left->IsEqualTo(right, {xcNodeName, xcChildNames, xcAttribNames}));
}

TEST(XmlTree, SortChildNodes)
{
    TXmlDocument document("r");
    TXmlNode* root = document.Root();
    for (const char* name : {"delta", "Bravo", "alpha", "Charlie", "echo", "ALPHA2"})
        root->NodeNew(name);
    // The default order compares names without regard to case: alpha, then ALPHA2, then Bravo.
    root->SortChildNodes();
    EXPECT_EQ(names_of(root), "alpha,ALPHA2,Bravo,Charlie,delta,echo");

    // Returning b's length minus a's puts the longest names first; Charlie, with 7 letters, leads.
    root->SortChildNodes([](TXmlNode* a, TXmlNode* b, void*) {
        return static_cast<int>(b->Name().size()) - static_cast<int>(a->Name().size());
    });
    EXPECT_EQ(root->Nodes(0)->Name(), "Charlie");

    void* seen_info = nullptr;
    // Given no function, SortChildNodes calls the document's OnNodeCompare, with the document as
    // sender and the info pointer passed through.
    document.OnNodeCompare = [&](fw::TObject* sender, TXmlNode* a, TXmlNode* b, void* info) {
        EXPECT_EQ(sender, &document);
        seen_info = info;
        // Negating the case-insensitive comparison reverses the order.
        return -CompareTextIgnoringCase(a->Name(), b->Name(), false);
    };
    int info = 0;
    root->SortChildNodes(nullptr, &info);
    EXPECT_EQ(names_of(root), "echo,delta,Charlie,Bravo,ALPHA2,alpha");
    EXPECT_EQ(seen_info, &info);

    // A compare function that contradicts itself ends without leaving the list.
    root->SortChildNodes([](TXmlNode*, TXmlNode*, void*) { return -1; });
    // All six children are still there.
    EXPECT_EQ(root->NodeCount(), 6);
}

TEST(XmlTree, AssignCopiesDeeplyAndDeletesEmptyNodes)
{
    TXmlDocument document("r");
    TXmlNode* source = document.Root()->NodeNew("s");
    // Assign copies the tag too, as checked below.
    source->SetTag(5);
    source->AttributeAdd("k", "v");
    source->NodeNew("child")->SetValueAsString("text");
    source->NodeNew("empty")->NodeNew("emptier");

    TXmlDocument other;
    TXmlNode* copy = other.Root()->NodeNew("old");
    // Assign gives copy the name, tag, attributes and children of source; the copies belong to
    // other, and copy stays under other's root.
    copy->Assign(source);
    EXPECT_EQ(copy->Name(), "s");
    EXPECT_EQ(copy->Tag(), 5);
    EXPECT_EQ(copy->AttributeByName("k"), "v");
    EXPECT_EQ(copy->Nodes(0)->ValueAsString(), "text");
    EXPECT_EQ(copy->Nodes(1)->Nodes(0)->Document(), &other);
    EXPECT_EQ(copy->Parent(), other.Root());

    // "empty" and "emptier" hold no value, so both go, while "child" with its text stays.
    copy->DeleteEmptyNodes();
    EXPECT_EQ(names_of(copy), "child");

    // A node may take the copy of its own descendant.
    source->Assign(source->Nodes(1));
    EXPECT_EQ(source->Name(), "empty");
    EXPECT_EQ(names_of(source), "emptier");
}

TEST(XmlDocumentOptions, NewDocumentAndItsSpecialNodes)
{
    TXmlDocument document;
    TXmlNode* top = document.RootNodeList();
    // A new document starts with two top-level nodes, a declaration at 0 and a root element
    // without a name.
    ASSERT_EQ(top->NodeCount(), 2);
    EXPECT_EQ(top->Nodes(0)->ElementType(), xeDeclaration);
    EXPECT_EQ(top->Nodes(0)->AttributePair(0), "version=\"1.0\"");
    EXPECT_EQ(top->Nodes(0)->AttributePair(1), "encoding=\"windows-1252\"");
    EXPECT_EQ(document.Root()->Name(), "");
    EXPECT_TRUE(document.IsEmpty());
    EXPECT_EQ(document.VersionString(), "1.0");
    EXPECT_EQ(document.EncodingString(), "windows-1252");

    document.SetXmlFormat(xfReadable);
    document.SetParserWarnings(true);
    document.Clear();
    EXPECT_EQ(document.XmlFormat(), xfCompact);
    EXPECT_TRUE(document.ParserWarnings()); // not one of the defaults

    // SetCommentString places a comment node at index 1, ahead of the root element.
    document.SetCommentString("note");
    EXPECT_EQ(top->Nodes(1)->ElementType(), xeComment);
    EXPECT_EQ(document.CommentString(), "note");
    // The first call creates the style sheet at index 1, ahead of the comment, and the second call
    // returns the same node.
    TXmlNode* style = document.StyleSheetNode();
    EXPECT_EQ(style, top->Nodes(1));
    EXPECT_EQ(document.StyleSheetNode(), style);

    // With the declaration gone, an empty version creates no new one, so the style sheet moves to
    // index 0.
    top->NodeDelete(0);
    document.SetVersionString("");
    EXPECT_EQ(top->Nodes(0)->ElementType(), xeStylesheet); // no declaration for an empty version
    // Setting an encoding creates the declaration again at the front.
    document.SetEncodingString("UTF-8");
    EXPECT_EQ(top->Nodes(0)->ElementType(), xeDeclaration);
    document.SetVersionString("1.1");
    // In the new declaration the encoding comes first, so the version is pair 1.
    EXPECT_EQ(top->Nodes(0)->AttributePair(1), "version=\"1.1\"");

    // Without top-level nodes a new style sheet stays outside the tree, owned by the
    // document (the address sanitizer would see a leak).
    top->NodesClear();
    TXmlNode* detached = document.StyleSheetNode();
    EXPECT_EQ(detached->ElementType(), xeStylesheet);
    EXPECT_EQ(top->NodeCount(), 0);
    // With every top-level node cleared, Root returns nullptr.
    EXPECT_EQ(document.Root(), nullptr);
    EXPECT_TRUE(document.IsEmpty());
}

TEST(XmlDocumentOptions, AssignCopiesOptionsAndTree)
{
    TXmlDocument source("r");
    source.Root()->NodeNew("c");
    source.SetXmlFormat(xfReadable);
    source.SetFloatSignificantDigits(3);
    TXmlDocument copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.XmlFormat(), xfReadable);
    EXPECT_EQ(copy.FloatSignificantDigits(), 6); // float options stay
    // Nodes copied by the document's Assign belong to the copy.
    EXPECT_EQ(copy.Root()->Nodes(0)->Document(), &copy);
    EXPECT_EQ(copy.Root()->Nodes(0)->Name(), "c");

    // Assigning a single node makes its copy the root node list itself, named r.
    copy.Assign(source.Root());
    EXPECT_EQ(copy.RootNodeList()->Name(), "r");
    // CopyFrom with nullptr has to return without raising.
    copy.CopyFrom(nullptr);
}

}
