// One named two-dimensional result of an area analysis: a map of doubles the
// size of the image, filled block by block, with a processed (deglitched)
// copy, scale settings, an 8-bit rendering through the main colour bar, and
// the 16-bit and text forms used for saving.
#ifndef KORVELIN_ANALYZED2DRES_H
#define KORVELIN_ANALYZED2DRES_H

#include <QObject>
#include <QString>

#include "AreaIterator.h"

class QFileDevice;
class QImage;

class Analyzed2DRes : public QObject
{
    Q_OBJECT
public:
    explicit Analyzed2DRes(const QString &name);
    ~Analyzed2DRes() override;

    // Sizes the map to the walk it (mapWidth x mapHeight), zeroes both value
    // arrays, forgets the image and the value ranges. False when there is
    // not enough memory for the arrays: the map is then empty (0 x 0, as
    // after clear()), with the debug line "Not enough memory for the map".
    bool resetToArea(const AreaIterator &it);
    // Writes the values of the blocks of the map's walk as text: one line per
    // block "x,y,value" (listForm) or one line per row of blocks. The file is
    // replaced only when it was written completely; false on failure.
    bool saveAsText(const QString &fileName, bool commaSeparated, bool listForm, QString *error = nullptr);
    // Writes tiffDataForSave(fixed, lo, hi, asAnalyzed) as a 16-bit TIFF:
    // (blocks per row) x (block rows) of the walk when asAnalyzed, else the
    // map's width x height. False, with the reason in error, when the map has
    // no values or the file could not be written whole (the file under the
    // name is then left as it was).
    bool saveAsTiff(const QString &fileName, bool fixed, double lo, double hi, bool asAnalyzed,
                    QString *error = nullptr);
    // The same TIFF written into file, open for writing (one file of a save
    // of several, WholeFile.h).
    bool writeTiff(QFileDevice &file, bool fixed, double lo, double hi, bool asAnalyzed, QString *error = nullptr);

    // procData holds processed values made (by deglitch or deglitch2) from
    // the values the map holds now. A new scan or any new value makes them
    // stale: the map then shows its values, whatever showProc asks for.
    bool procMade() const { return m_procMade; }
    // The processed values are shown: asked for, and made from the values.
    // Rendering, the shown range, the TIFF data and the cursor value follow
    // this, not showProc alone.
    bool showsProc() const { return showProc && m_procMade; }
    // Range the map is shown with: the fixed scale when set, else the
    // processed range when the processed values are shown, else the values'.
    double shownMin() const { return fixedScale ? fixedMin : (showsProc() ? procMin : minValue); }
    double shownMax() const { return fixedScale ? fixedMax : (showsProc() ? procMax : maxValue); }
    // Value of the data array at (x, y); 0 outside the map or without data.
    double valueAt(int x, int y) const;
    // The processed (deglitched) value of cell (x, y); 0 outside the map.
    double procValueAt(int x, int y) const;
    int width() const { return area.mapWidth; }
    int height() const { return area.mapHeight; }

    QString name;
    AreaIterator area;
    bool imgValid = false;
    double *data = nullptr;       // W*H values, cell (x, y) at x + y*W
    double minValue = 1e300;      // extrema of the finite values setData wrote
    double maxValue = -1e300;
    double fixedMin = 1e300;
    double fixedMax = -1e300;
    bool fixedScale = false;
    int imageFormat;              // QImage format of the rendering
    double procMin = 0;
    double procMax = 1.0;
    double *procData = nullptr;   // processed values, same layout as data
    double deglitchFactor = 2.0;
    double deglitchRange = 0.9;
    // The processed values are asked for (the map's "Show Proc" setting);
    // kept over new scans, it takes effect while they are made: showsProc().
    bool showProc = false;

public slots:
    void clear();
    void setNo(int n) { m_no = n; }
    int no() { return m_no; }
    void setData(int ix, int iy, int xw, int yw, double v);
    void genImg();
    QImage *img() { return m_img; }
    // 16-bit pixels of the shown values scaled over (lo, hi) when fixed, else
    // over the shown values' own range; one per block of the walk (in walk
    // order, AreaIterator::blockCount() of them) when asAnalyzed, else one per
    // map cell. The caller frees the array with delete[]; null without data or
    // without the memory for the array.
    quint16 *tiffDataForSave(bool fixed, double lo, double hi, bool asAnalyzed);
    void deglitch();
    void setDeglitchConds(double factor, double range);
    void selectProcImg(bool on);
    void deglitch2(double limit);
    void copyProc2Data();
    void setFixedScale(bool on);
    void setScale(double lo, double hi);
    // The main colour bar shows the range the map is rendered over.
    void updateColorBar();

private:
    void releaseArrays();
    void releaseImage();
    // Processed value v of the block of it: into procData and its range.
    void storeProcessed(const AreaIterator &it, double v);
    long long cellCount() const;

    int m_no = 0;
    bool m_procMade = false;
    QImage *m_img = nullptr;
    unsigned char *imgBuf = nullptr;
};

#endif
