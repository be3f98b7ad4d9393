// Where an item's or a group's data comes from, for what items and groups answer alike.
// A stored object keeps its captions, image indexes and details in arrays of its own (a
// data helper); an interfaced object asks its data object's interfaces at every access
// and answers the defaults of the table without them. Each template stands between the
// base class (TLqItem, TLqGroup) and the concrete class, which adds what only it knows.
#ifndef VISTREL_LISTVIEW_MODEL_DATA_SOURCES_H
#define VISTREL_LISTVIEW_MODEL_DATA_SOURCES_H

#include "listview/model/persistent.h"

#include <memory>

namespace vistrel::listview {

// Base: TLqItem or TLqGroup; Helper: the arrays it keeps (TLqItemDynamicDataHelper,
// TLqDynamicDataHelper). Every write repaints the object.
template <typename Base, typename Helper>
class TLqStoredData : public Base {
public:
    explicit TLqStoredData(TLqCollection* collection);
    ~TLqStoredData() override;

    Helper* DataHelper() const { return m_data_helper.get(); }
    QString GetCaptions(int column) const override;
    void SetCaptions(int column, const QString& value) override;
    int GetDetails(int line) const override;
    void SetDetails(int line, int value) override;
    // The base record, then the arrays.
    void LoadFromStream(fw::TStream* S, int& version) override;
    void SaveToStream(fw::TStream* S, int version) override;

protected:
    int image_index(int column, TLqImageKind kind) const override;
    void set_image_index(int column, TLqImageKind kind, int value) override;

private:
    std::unique_ptr<Helper> m_data_helper;
};

// Base: TLqItem or TLqGroup. Without the interface a read gives the default (an empty
// caption, index -1, detail 0, the default image list) and a write does nothing; a write
// that the data object takes repaints the object.
template <typename Base>
class TLqInterfacedData : public Base {
public:
    using Base::Base;

    // ILqDataCaptions, ILqDataCaptionsWrite
    QString GetCaptions(int column) const override;
    void SetCaptions(int column, const QString& value) override;
    // ILqDataImageList, ILqDataCustomImage (IsCustom starts False and stays so without it)
    fw::TCustomImageList* GetImageList(int column, TLqImageSize size) override;
    void ImageDrawIsCustom(int column, bool& is_custom) override;
    void ImageDraw(int column, fw::TCanvas* canvas, const TLqRectArrayObject& rects,
                   TLqAlphaBlender* blender) override;
    void ImageDrawGetSize(int column, int& width, int& height) override;
    // ILqDataDetails, ILqDataDetailsWrite
    int GetDetails(int line) const override;
    void SetDetails(int line, int value) override;
    void SetDetailCount(int value) override;

protected:
    int image_index(int column, TLqImageKind kind) const override;
    // Hands the index to ILqDataImagesWrite; whether that repaints is the class's.
    bool write_image_index(int column, TLqImageKind kind, int value);
};

}

#endif
