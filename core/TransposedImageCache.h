// Transposed copies of the few images whose columns are summed again and
// again (the cursor's column profile of the shown image and of the I0 images
// it is normalised by): a sum down a column then reads contiguous memory
// instead of one cache line per image row.
#ifndef KORVELIN_TRANSPOSEDIMAGECACHE_H
#define KORVELIN_TRANSPOSEDIMAGECACHE_H

#include <QtGlobal>

#include <memory>
#include <vector>

class TiffData;

class TransposedImageCache
{
public:
    // Images of more pixels are summed directly, never copied.
    static constexpr quint64 MaxPixels = quint64(1) << 26;

    explicit TransposedImageCache(int capacity = 4);
    ~TransposedImageCache();
    TransposedImageCache(const TransposedImageCache &) = delete;
    TransposedImageCache &operator=(const TransposedImageCache &) = delete;

    // img->boxSumsAlongLine(false, x, dx, dy, count, out): the same values,
    // read from the transposed copy of img. A copy is known by the image,
    // its pixel memory and size, and the revision of the series it belongs
    // to (a new revision drops every copy of an older one); it is made on
    // the first call that needs it, the copy used least recently going when
    // capacity copies are held. Images that cannot be copied (not 16-bit,
    // too large, memory short) are summed directly; a null image gives 0.
    void boxSumsAlongColumn(const TiffData *img, int revision, int x, int dx, int dy, int count, double *out);

    // Copies made since construction, and copies held now.
    int copiesMade() const { return m_made; }
    int copiesHeld() const { return int(m_entries.size()); }
    void clear();

private:
    struct Entry;
    // The copy of img, made now when it is not held; null when img cannot
    // be copied.
    TiffData *copyOf(const TiffData *img, int revision);

    int m_capacity;
    int m_made = 0;
    quint64 m_uses = 0;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

#endif
