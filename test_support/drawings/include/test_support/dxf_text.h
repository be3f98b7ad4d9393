// DXF text as other programs write it, for tests and benchmarks that build a file in
// memory instead of keeping it in a data folder.
#ifndef TEST_SUPPORT_DXF_TEXT_H
#define TEST_SUPPORT_DXF_TEXT_H

#include <cstdio>
#include <string>
#include <string_view>

namespace dxf_text {

// One group as AutoCAD writes it: the code right-aligned in three characters, then the
// value, each line ended by CR LF.
inline void put(std::string& file, int code, std::string_view value)
{
    char line[16];
    std::snprintf(line, sizeof line, "%3d", code);
    file += line;
    file += "\r\n";
    file += value;
    file += "\r\n";
}

// A SPLINE through fit points as a program writes one that keeps no control points (no
// knots, no control points, the fit points and their tolerance): a scribble from x 0 to
// x 100 and back, rise units higher each time, so that every piece crosses the middle.
inline std::string fit_point_scribble(int fit_points, double rise)
{
    std::string text = "  0\nSECTION\n  2\nENTITIES\n  0\nSPLINE\n  5\n2A\n100\nAcDbEntity\n"
                       "  8\n0\n100\nAcDbSpline\n210\n0.0\n220\n0.0\n230\n1.0\n 70\n8\n"
                       " 71\n3\n 72\n0\n 73\n0\n 74\n" +
                       std::to_string(fit_points) + "\n 42\n0.0000000001\n 43\n0.0000000001\n" +
                       " 44\n0.0000000001\n";
    for (int i = 0; i < fit_points; ++i) {
        text += " 11\n" + std::string(i % 2 == 0 ? "0.0" : "100.0") + "\n 21\n" +
                std::to_string(i * rise) + "\n 31\n0.0\n";
    }
    return text + "  0\nENDSEC\n  0\nEOF\n";
}

} // namespace dxf_text

#endif
