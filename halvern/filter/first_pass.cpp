// The first pass (block renaming, deletion by rules, duplicate removal, counting), the
// counting walk that stands in for it when it has nothing to do, and the modify pass.

#include <cstring>

#include "filter/expr_evaluator.h"
#include "filter/filter_context.h"
#include "halvern/dxf_writer.h"
#include "halvern/edits.h"
#include "halvern/walkers.h"
#include "model/make_error.h"
#include "model/item_types.h"
#include "osmark/errors.h"
#include "osmark/strings.h"

namespace halvern {

namespace {

const char* entity_name(DXFFilterContext& context) noexcept
{
    const DXFGroupRec* first = FilterGroup(context, 0);
    return first != nullptr && first->dg_Value != nullptr ? first->dg_Value : "";
}

// The first collected group with the code, or NULL.
DXFGroupRec* first_group(DXFFilterContext& context, int32_t code) noexcept
{
    const uint32_t count = PagedArrayGetCount(context.groups);
    for (uint32_t i = 0; i < count; ++i) {
        auto* group = static_cast<DXFGroupRec*>(PagedArrayGet(context.groups, i));
        if (group->dg_Code == code)
            return group;
    }
    return nullptr;
}

// Each character of the name found in the from-string becomes the character at the same
// place of the to-string, or its first character where the to-string is shorter.
void translate_name_chars(const char* from, const char* to, char* name) noexcept
{
    const size_t to_length = std::strlen(to);
    for (char* p = name; *p != '\0'; ++p) {
        const char* found = std::strchr(from, *p);
        if (found == nullptr)
            continue;
        const size_t i = static_cast<size_t>(found - from);
        *p = i < to_length ? to[i] : to[0];
    }
}

bool replace_value(DXFFilterContext& context, DXFGroupRec& group, const char* text) noexcept
{
    char* copy = FilterPoolString(context, text);
    if (copy == nullptr)
        return false;
    // The old text goes with the entity's other texts.
    group.dg_Value = copy;
    return true;
}

void count_entity(DXFFilterContext& context, const char* name) noexcept
{
    struct Counted {
        const char* name;
        FilterCounter counter;
    };
    static constexpr Counted kCounted[] = {
        {"POINT", FilterCounter::Point},         {"LINE", FilterCounter::Line},
        {"3DLINE", FilterCounter::Line},         {"ARC", FilterCounter::Arc},
        {"CIRCLE", FilterCounter::Arc},          {"POLYLINE", FilterCounter::Polyline},
        {"LWPOLYLINE", FilterCounter::Polyline}, {"ELLIPSE", FilterCounter::Ellipse},
        {"SPLINE", FilterCounter::Spline}};
    for (const Counted& counted : kCounted) {
        if (std::strcmp(name, counted.name) == 0) {
            FilterCount(context, counted.counter);
            return;
        }
    }
}

}

bool FilterItemTypeTest(int32_t type) noexcept
{
    return has_item_traits(type, kFiltered);
}

bool FilterRenameBlock(DXFFilterContext& context) noexcept
{
    const char* name = entity_name(context);
    const bool is_block = std::strcmp(name, "BLOCK") == 0;
    if (!is_block && std::strcmp(name, "INSERT") != 0)
        return true;
    DXFGroupRec* name_group = first_group(context, 2);
    if (name_group == nullptr)
        return true;
    DXFGroupRec* second_name = is_block ? first_group(context, 3) : nullptr;
    const char* from = context.name_chars_from;
    const char* to = context.name_chars_to;
    if (from != nullptr && to != nullptr && from[0] != '\0' && to[0] != '\0')
        translate_name_chars(from, to, name_group->dg_Value);
    for (const DXFRenameRule* rule : context.options.rename_rules) {
        if (rule->rr_OldName == nullptr || rule->rr_NewName == nullptr ||
            rule->rr_OldName[0] == '\0' || rule->rr_NewName[0] == '\0')
            continue;
        if (StriCmp(name_group->dg_Value, rule->rr_OldName) != 0)
            continue;
        if (!replace_value(context, *name_group, rule->rr_NewName))
            return false;
        if (second_name != nullptr && !replace_value(context, *second_name, rule->rr_NewName))
            return false;
    }
    return true;
}

namespace {

// Whether a delete rule holds for the item; false, with the run's failure noted, when
// memory fails.
bool rule_deletes(DXFFilterContext& context, ItemRec& item) noexcept
{
    const int32_t type = item.it_Header.ih_ItemType;
    if (!FilterItemTypeTest(type))
        return false;
    for (const DXFDeleteRule* rule : context.options.delete_rules) {
        if (rule->dr_Type != DXFF_ANY_TYPE && rule->dr_Type != type)
            continue;
        int32_t error = 0;
        int32_t position = -1;
        const int32_t holds =
            ExprEvaluateCondition(&context.drawing, &item, rule->dr_Expression, &error, &position);
        if (error == DXFExprNoMemory) {
            // Not an error of the rule: passing it over would keep what it deletes.
            FilterNoteNoMemory(context);
            return false;
        }
        if (holds != 0 && error == 0)
            return true;
    }
    return false;
}

}

// An entity of several items (the edges of a mesh) goes only when the rules delete
// every one of them: its groups cannot be written in part, and deleting it for one item
// would lose the others.
int32_t FilterDeleteTest(DXFFilterContext& context) noexcept
{
    if (context.current_item == nullptr)
        return 0;
    return FilterEveryEntityItem(
               context, [&](ItemRec& item, int32_t) { return rule_deletes(context, item); })
               ? 1
               : 0;
}

// An entity of several items is a duplicate only when each of its items has a later
// equal: the last of every set of equal items then always survives, whichever entities
// hold them.
int32_t FilterDuplicateTest(DXFFilterContext& context) noexcept
{
    if (context.current_item == nullptr)
        return 0;
    FilterDuplicateMarks& marks = context.duplicates;
    if (!marks.built) {
        try {
            FilterMarkDuplicates(context.drawing, marks);
        } catch (...) {
            FilterNoteNoMemory(context);
            return 0;
        }
    }
    const std::vector<uint8_t>& flags =
        context.current_in_entities != 0 ? marks.entities : marks.block_items;
    return FilterEveryEntityItem(context,
                                 [&](ItemRec&, int32_t index) {
                                     const auto at = static_cast<size_t>(index);
                                     return at < flags.size() && flags[at] != 0;
                                 })
               ? 1
               : 0;
}

int32_t FilterMainPass(DXFFilterContext* context) noexcept
{
    if (!FilterRenameBlock(*context)) {
        FilterNoteNoMemory(*context);
        return 1;
    }
    if (FilterDeleteTest(*context) != 0)
        return 1;
    if (context->options.remove_duplicates && FilterDuplicateTest(*context) != 0)
        return 1;
    count_entity(*context, entity_name(*context));
    return 0;
}

int32_t FilterCountItem(ItemRec* insert, ItemRec*, void* user) noexcept
{
    auto& context = *static_cast<DXFFilterContext*>(user);
    // The walk's own item is the block member while an INSERT places it; the top-level
    // item is then the INSERT, which is none of the counted types.
    ItemRec* walked = insert != nullptr ? insert : context.drawing.dxf_StepItem;
    if (walked == nullptr || walked == context.last_counted)
        return DXFStepContinue;
    context.last_counted = walked;
    switch (curve_kind(walked->it_Header.ih_ItemType)) {
    case CurveKind::Point:
        FilterCount(context, FilterCounter::Point);
        break;
    case CurveKind::Line:
        FilterCount(context, FilterCounter::Line);
        break;
    case CurveKind::Arc:
        FilterCount(context, FilterCounter::Arc);
        break;
    case CurveKind::Polyline:
        FilterCount(context, FilterCounter::Polyline);
        break;
    case CurveKind::Ellipse:
        FilterCount(context, FilterCounter::Ellipse);
        break;
    case CurveKind::Spline:
        FilterCount(context, FilterCounter::Spline);
        break;
    case CurveKind::None:
        break;
    }
    return DXFStepContinue;
}

int32_t FilterModifyPass(DXFFilterContext* context) noexcept
{
    ItemRec* item = context->current_item;
    if (item == nullptr || !FilterItemTypeTest(item->it_Header.ih_ItemType))
        return 0;
    // An entity of several items cannot be written anew from one of them (the others
    // would be lost), nor from each (a mesh would come apart into polylines): it stays
    // as it is.
    if (context->current_count > 1)
        return 0;
    bool changed = false;
    for (const DXFModifyRule* rule : context->options.modify_rules) {
        if (rule->mr_Type != DXFF_ANY_TYPE && rule->mr_Type != item->it_Header.ih_ItemType)
            continue;
        int32_t error = 0;
        int32_t position = -1;
        const int32_t holds =
            ExprEvaluateCondition(&context->drawing, item, rule->mr_Condition, &error, &position);
        if (error == 0 && holds != 0) {
            // An error of the statement leaves the item as the statement left it.
            ExprRunStatement(&context->drawing, item, rule->mr_Statement, &error, &position);
            changed = true;
        }
        if (error == DXFExprNoMemory) {
            // Memory, not the rule: the item would be written without the change.
            FilterNoteNoMemory(*context);
            return 0;
        }
    }
    if (!changed)
        return 0;
    WriteDXFEntity(context->fc_Output, &context->drawing, item, 0);
    return 1;
}

}
