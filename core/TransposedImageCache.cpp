#include "TransposedImageCache.h"

#include "TiffData.h"

#include <algorithm>

struct TransposedImageCache::Entry
{
    // What the copy was made from (image null: nothing any more).
    const TiffData *image = nullptr;
    int revision = 0;
    const void *pixels = nullptr;
    quint32 width = 0;
    quint32 height = 0;
    quint64 lastUse = 0;
    TiffData copy;

    void setKey(const TiffData *img, int rev, const void *px, quint64 use)
    {
        image = img;
        revision = rev;
        pixels = px;
        width = img->width;
        height = img->height;
        lastUse = use;
    }
};

TransposedImageCache::TransposedImageCache(int capacity) : m_capacity(qMax(1, capacity)) {}

TransposedImageCache::~TransposedImageCache() = default;

void TransposedImageCache::clear()
{
    m_entries.clear();
}

TiffData *TransposedImageCache::copyOf(const TiffData *img, int revision)
{
    const void *pixels = img->rowCount() == 0 ? nullptr : img->storedRow(0);
    const bool copiable = img->transposable() && pixels && quint64(img->width) * img->height <= MaxPixels;
    // Copies of another revision may belong to images deleted since, whose
    // addresses a new image can take: they are forgotten, and their memory
    // is kept only while it can hold a copy of this image.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry &e = **it;
        if (e.revision != revision && e.image) {
            e.image = nullptr;
            e.pixels = nullptr;
            e.lastUse = 0;
        }
        if (!e.image && (!copiable || e.width != img->width || e.height != img->height))
            it = m_entries.erase(it);
        else
            ++it;
    }
    for (const std::unique_ptr<Entry> &e : m_entries)
        if (e->image == img && e->pixels == pixels && e->width == img->width && e->height == img->height) {
            e->lastUse = ++m_uses;
            return &e->copy;
        }
    if (!copiable)
        return nullptr;
    // A new copy, or the memory of the copy used least recently.
    Entry *e;
    if (int(m_entries.size()) < m_capacity) {
        m_entries.emplace_back(new Entry);
        e = m_entries.back().get();
    } else {
        e = std::min_element(m_entries.begin(), m_entries.end(),
                             [](const std::unique_ptr<Entry> &a, const std::unique_ptr<Entry> &b) {
                                 return a->lastUse < b->lastUse;
                             })
                ->get();
    }
    e->setKey(img, revision, pixels, ++m_uses);
    if (!e->copy.makeTransposeOf(*img)) {
        m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(),
                                     [e](const std::unique_ptr<Entry> &p) { return p.get() == e; }));
        return nullptr;
    }
    m_made++;
    return &e->copy;
}

void TransposedImageCache::boxSumsAlongColumn(const TiffData *img, int revision, int x, int dx, int dy, int count,
                                              double *out)
{
    if (!img) {
        std::fill(out, out + qMax(count, 0), 0.0);
        return;
    }
    TiffData *copy = copyOf(img, revision);
    if (!copy) {
        img->boxSumsAlongLine(false, x, dx, dy, count, out);
        return;
    }
    // Column x of img is row x of the copy: the box half sizes and the
    // shifts (which alignment may change at any time) swap their roles.
    copy->xShift = img->yShift;
    copy->yShift = img->xShift;
    copy->boxSumsAlongLine(true, x, dy, dx, count, out);
}
