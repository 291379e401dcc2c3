#!/usr/bin/python3
"""Draws a KMZ of the GIS export as a PNG through GDAL: one coverage layer's
polygons filled with the colours of their rate styles (read from the KMZ's
shared styles), the GPS path and the scouting objects in black, and the
legend picture in the corner.

    /usr/bin/python3 tools/gis/render_kmz.py JOB.kmz LAYER OUT.png [WIDTH]
"""
import re
import sys

from osgeo import gdal, ogr

gdal.UseExceptions()


def style_colours(ds):
    """The shared styles' fill colours as (r, g, b), by style name."""
    colours = {}
    table = ds.GetStyleTable()
    if table is None:
        return colours
    table.ResetStyleStringReading()
    while True:
        style = table.GetNextStyle()
        if style is None:
            break
        match = re.search(r"BRUSH\(fc:#([0-9A-Fa-f]{6})", style)
        if match:
            h = match.group(1)
            colours[table.GetLastStyleName()] = tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
    return colours


def main():
    kmz, layer_name, out = sys.argv[1:4]
    width = int(sys.argv[4]) if len(sys.argv) > 4 else 1400
    ds = gdal.OpenEx(kmz, gdal.OF_VECTOR, allowed_drivers=["LIBKML"])
    colours = style_colours(ds)
    layer = ds.GetLayerByName(layer_name)
    minx, maxx, miny, maxy = layer.GetExtent()
    for name in ("GPS", "Poly"):
        other = ds.GetLayerByName(name)
        if other is not None and other.GetFeatureCount() > 0:
            a, b, c, d = other.GetExtent()
            minx, maxx, miny, maxy = min(minx, a), max(maxx, b), min(miny, c), max(maxy, d)
    pad = 0.03 * max(maxx - minx, maxy - miny)
    minx, maxx, miny, maxy = minx - pad, maxx + pad, miny - pad, maxy + pad
    # Square metres on the ground: a degree of longitude is shorter by the
    # cosine of the latitude.
    import math
    aspect = (maxy - miny) / ((maxx - minx) * math.cos(math.radians((miny + maxy) / 2)))
    height = int(width * aspect)
    mem = gdal.GetDriverByName("MEM").Create("", width, height, 3, gdal.GDT_Byte)
    mem.SetGeoTransform([minx, (maxx - minx) / width, 0, maxy, 0, -(maxy - miny) / height])
    for band in range(3):
        mem.GetRasterBand(band + 1).Fill(255)

    # Each rate class's polygons in its colour.
    memory = ogr.GetDriverByName("Memory").CreateDataSource("")
    for style, colour in colours.items():
        target = memory.CreateLayer(style, layer.GetSpatialRef(), ogr.wkbMultiPolygon)
        layer.ResetReading()
        for feature in layer:
            if (feature.GetStyleString() or "").endswith(style):
                copy = ogr.Feature(target.GetLayerDefn())
                copy.SetGeometry(feature.GetGeometryRef())
                target.CreateFeature(copy)
        gdal.RasterizeLayer(mem, [1, 2, 3], target, burn_values=list(colour))
    for name in ("GPS", "Arc", "Poly", "Point"):
        other = ds.GetLayerByName(name)
        if other is None:
            continue
        if name == "Poly":
            # The areas as outlines.
            lines = memory.CreateLayer("outlines", other.GetSpatialRef(), ogr.wkbLineString)
            other.ResetReading()
            for feature in other:
                copy = ogr.Feature(lines.GetLayerDefn())
                copy.SetGeometry(feature.GetGeometryRef().GetBoundary())
                lines.CreateFeature(copy)
            other = lines
        gdal.RasterizeLayer(mem, [1, 2, 3], other, burn_values=[0, 0, 0], options=["ALL_TOUCHED=TRUE"])
    # The legend picture from the KMZ, top left.
    legend = gdal.Open("/vsizip/" + kmz + "/legend.png")
    if legend is not None:
        scale = 2
        for band in range(3):
            data = legend.GetRasterBand(band + 1).ReadRaster(0, 0, legend.RasterXSize, legend.RasterYSize,
                                                              legend.RasterXSize * scale, legend.RasterYSize * scale)
            mem.GetRasterBand(band + 1).WriteRaster(10, 10, legend.RasterXSize * scale, legend.RasterYSize * scale, data)
    gdal.GetDriverByName("PNG").CreateCopy(out, mem)


if __name__ == "__main__":
    main()
