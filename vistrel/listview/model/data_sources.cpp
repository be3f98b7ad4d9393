/*
 * Implements the two data layers that items, groups and columns are built on. Stored data keeps
 * captions, details and image indexes in a helper object the item owns. Interfaced data asks the
 * item's data object through the interfaces of data_interfaces.h at every access and keeps
 * nothing, so a missing interface yields a neutral value and a write that no interface accepts
 * does nothing. Most writes repaint the item with a non-immediate Invalidate.
 */
#include "listview/model/data_sources.h"

#include "listview/model/columns.h"
#include "listview/model/data_interfaces.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"

#include <QtCore/QVariant>

using namespace fw;

namespace vistrel::listview {

// ---- Stored data -------------------------------------------------------------------------------

template <typename Base, typename Helper>
TLqStoredData<Base, Helper>::TLqStoredData(TLqCollection* collection)
    : Base(collection), m_data_helper(std::make_unique<Helper>())
{
}

template <typename Base, typename Helper>
TLqStoredData<Base, Helper>::~TLqStoredData() = default;

template <typename Base, typename Helper>
QString TLqStoredData<Base, Helper>::GetCaptions(int column) const
{
    return m_data_helper->Caption(column);
}

template <typename Base, typename Helper>
void TLqStoredData<Base, Helper>::SetCaptions(int column, const QString& value)
{
    m_data_helper->SetCaption(column, value);
    // Marks the item for repaint without forcing an immediate update.
    this->Invalidate(false);
}

template <typename Base, typename Helper>
int TLqStoredData<Base, Helper>::image_index(int column, TLqImageKind kind) const
{
    // The helper takes the kind first and the column second, the reverse of this method's
    // parameters.
    return m_data_helper->ImageIndexOfKind(kind, column);
}

template <typename Base, typename Helper>
void TLqStoredData<Base, Helper>::set_image_index(int column, TLqImageKind kind, int value)
{
    m_data_helper->SetImageIndexOfKind(kind, column, value);
    this->Invalidate(false);
}

template <typename Base, typename Helper>
int TLqStoredData<Base, Helper>::GetDetails(int line) const
{
    return m_data_helper->Detail(line);
}

template <typename Base, typename Helper>
void TLqStoredData<Base, Helper>::SetDetails(int line, int value)
{
    m_data_helper->SetDetail(line, value);
    this->Invalidate(false);
}

template <typename Base, typename Helper>
void TLqStoredData<Base, Helper>::SaveToStream(TStream* S, int version)
{
    // The base record comes before the helper's record. LoadFromStream must read them in the same
    // order, or the helper would read the base's fields.
    Base::SaveToStream(S, version);
    m_data_helper->SaveToStream(S, version);
}

template <typename Base, typename Helper>
void TLqStoredData<Base, Helper>::LoadFromStream(TStream* S, int& version)
{
    Base::LoadFromStream(S, version);
    m_data_helper->LoadFromStream(S, version);
}

// The member templates are defined only in this file, so these explicit instantiations are the
// only compiled versions. A new Base/Helper pairing must be added here or it fails to link.
template class TLqStoredData<TLqItem, TLqItemDynamicDataHelper>;
template class TLqStoredData<TLqGroup, TLqDynamicDataHelper>;
template class TLqStoredData<TLqColumn, TLqDynamicDataHelper>;

// ---- Interfaced data ---------------------------------------------------------------------------

template <typename Base>
QString TLqInterfacedData<Base>::GetCaptions(int column) const
{
    if (auto captions = Supports<ILqDataCaptions>(this->DataInf().get())) {
        QVariant caption;
        captions->GetCaption(column, caption);
        // QVariant::toString turns whatever type the data object filled in into text. A variant
        // left untouched gives an empty QString.
        return caption.toString();
    }
    return QString();
}

template <typename Base>
void TLqInterfacedData<Base>::SetCaptions(int column, const QString& value)
{
    // A data object offering only ILqDataCaptions ignores the write, and no repaint happens.
    if (auto captions = Supports<ILqDataCaptionsWrite>(this->DataInf().get())) {
        captions->SetCaption(column, QVariant(value));
        this->Invalidate(false);
    }
}

template <typename Base>
int TLqInterfacedData<Base>::image_index(int column, TLqImageKind kind) const
{
    if (auto images = Supports<ILqDataImages>(this->DataInf().get()))
        return images->GetImageIndex(column, kind);
    // -1 when the data object offers no ILqDataImages.
    return -1;
}

// Reports whether the data object took the value and does not repaint, leaving that to the caller.
// The column's set_image_index repaints either way.
template <typename Base>
bool TLqInterfacedData<Base>::write_image_index(int column, TLqImageKind kind, int value)
{
    auto images = Supports<ILqDataImagesWrite>(this->DataInf().get());
    if (!images)
        return false;
    images->SetImageIndex(column, kind, value);
    return true;
}

template <typename Base>
TCustomImageList* TLqInterfacedData<Base>::GetImageList(int column, TLqImageSize size)
{
    TCustomImageList* list = nullptr;
    if (auto lists = Supports<ILqDataImageList>(this->DataInf().get()))
        list = lists->GetImageList(column, size);
    // Falls back to the default list both when the interface is missing and when it answers
    // nullptr.
    return list != nullptr ? list : this->GetDefaultImageList(size);
}

template <typename Base>
void TLqInterfacedData<Base>::SetDetailCount(int value)
{
    if (auto details = Supports<ILqDataDetailsWrite>(this->DataInf().get())) {
        details->SetDetailCount(value);
        this->Invalidate(false);
    }
}

template <typename Base>
int TLqInterfacedData<Base>::GetDetails(int line) const
{
    if (auto details = Supports<ILqDataDetails>(this->DataInf().get()))
        return details->GetDetail(line);
    // 0 when the data object offers no ILqDataDetails.
    return 0;
}

template <typename Base>
void TLqInterfacedData<Base>::SetDetails(int line, int value)
{
    if (auto details = Supports<ILqDataDetailsWrite>(this->DataInf().get())) {
        details->SetDetail(line, value);
        this->Invalidate(false);
    }
}

template <typename Base>
void TLqInterfacedData<Base>::ImageDraw(int column, TCanvas* canvas,
                                        const TLqRectArrayObject& rects, TLqAlphaBlender* blender)
{
    if (auto image = Supports<ILqDataCustomImage>(this->DataInf().get()))
        image->ImageDraw(column, canvas, rects, blender);
}

template <typename Base>
void TLqInterfacedData<Base>::ImageDrawGetSize(int column, int& width, int& height)
{
    // Without the interface, width and height keep whatever values the caller passed in.
    if (auto image = Supports<ILqDataCustomImage>(this->DataInf().get()))
        image->ImageGetSize(column, width, height);
}

template <typename Base>
void TLqInterfacedData<Base>::ImageDrawIsCustom(int column, bool& is_custom)
{
    // Cleared first so the answer is false when the data object lacks ILqDataCustomImage. Only the
    // data object can turn it true.
    is_custom = false;
    if (auto image = Supports<ILqDataCustomImage>(this->DataInf().get()))
        image->ImageDrawIsCustom(column, is_custom);
}

template class TLqInterfacedData<TLqItem>;
template class TLqInterfacedData<TLqGroup>;
template class TLqInterfacedData<TLqColumn>;

}
