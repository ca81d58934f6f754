// Block walk over a rectangle of the image: every area operation (area scans,
// calibration, spectra export, result-map post-processing) visits the same
// blocks in the same order through this value type.
#ifndef KORVELIN_AREAITERATOR_H
#define KORVELIN_AREAITERATOR_H

#include <QRectF>

class AreaIterator
{
public:
    AreaIterator();
    ~AreaIterator() = default;

    // Back to the defaults of the constructor (map 0 x 0, steps 1).
    void clear();
    // Sets up a walk over rect (image pixels) of a mapWidth x mapHeight map in
    // blocks of (2*|halfW|+1) x (2*|halfH|+1) cells. A negative step asks for
    // the default 2*half+1, so that blocks touch without overlapping.
    void init(int mapWidth, int mapHeight, int halfW, int halfH, const QRectF &rect,
              int stepX, int stepY);
    // The current block becomes the first block of the rectangle again.
    void restart();
    // Moves to the next block, row by row; false when the walk has ended.
    // newRow is set when the move started a new row (also on the final call).
    bool next(bool &newRow);
    // Writes v into every cell of the current block of a mapWidth x mapHeight
    // value array, skipping the cells outside the map.
    void fillBlock(double *values, double v) const;

    // How far the walk is, in percent of the rectangle's rows: the current
    // row's centre against y0 .. y1, held to 0 .. 100; 100 for a rectangle
    // without height.
    double rowPercent() const;
    // True when the current block centre lies inside the map.
    bool centreInMap() const;
    // Number of blocks in a row and number of rows of the walk (at least 1).
    int blocksPerRow() const;
    int rowCount() const;
    int blockCount() const { return blocksPerRow() * rowCount(); }
    // Absolute value of a half size, held where 2*half+1 and the block edges
    // stay inside the int range (to 2^24).
    static int clampedHalf(int h);

    int mapWidth;
    int mapHeight;
    int halfW;
    int halfH;
    int x0;
    int x1;
    int stepX;
    int y0;
    int y1;
    int stepY;
    int curX;
    int curY;
};

#endif
