// Build-time tool: turns a binned shoreline file of the GSHHG database (netCDF, as Debian's
// gmt-gshhg-low installs it) into the closed land and water rings the map item draws.
//
// The binned file cuts every shoreline at the borders of square bins and stores, per bin,
// the pieces of shoreline inside it and the level (0 ocean, 1 land, 2 lake, 3 island in a
// lake, 4 pond) of the bin's four corners. Here each bin's pieces are closed into rings by
// walking the bin's border between them, one set of rings per level, so that painting the
// levels in order (land, lake, island, pond) gives the map without any further geometry.
//
// Output (little-endian): "KVCOAST1", uint32 ring count, then per ring: uint8 level,
// three zero bytes, uint32 point count, and that many float32 pairs (longitude, latitude).
//
// Usage: CoastlinePack <binned_GSHHS_x.nc> <output file>

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Point
{
    float lon;
    float lat;
};

struct Ring
{
    std::uint8_t level;
    std::vector<Point> points;
};

struct Segment
{
    int level;
    int entry; // side the segment starts on: 0 south, 1 east, 2 north, 3 west, 4 none
    int exit;
    std::vector<std::array<double, 2>> points; // bin-relative, 0..1
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "CoastlinePack: %s\n", what.c_str());
    std::exit(1);
}

class NetCdf
{
public:
    explicit NetCdf(const char *path)
    {
        if (nc_open(path, NC_NOWRITE, &m_id) != NC_NOERR)
            fail(std::string("cannot open ") + path);
    }
    ~NetCdf() { nc_close(m_id); }
    NetCdf(const NetCdf &) = delete;
    NetCdf &operator=(const NetCdf &) = delete;

    int scalar(const char *name) const
    {
        int value = 0;
        if (nc_get_var_int(m_id, var(name), &value) != NC_NOERR)
            fail(std::string("cannot read ") + name);
        return value;
    }
    std::vector<int> ints(const char *name, std::size_t count) const
    {
        std::vector<int> values(count);
        if (count && nc_get_var_int(m_id, var(name), values.data()) != NC_NOERR)
            fail(std::string("cannot read ") + name);
        return values;
    }
    std::vector<short> shorts(const char *name, std::size_t count) const
    {
        std::vector<short> values(count);
        if (count && nc_get_var_short(m_id, var(name), values.data()) != NC_NOERR)
            fail(std::string("cannot read ") + name);
        return values;
    }

private:
    int var(const char *name) const
    {
        int id = 0;
        if (nc_inq_varid(m_id, name, &id) != NC_NOERR)
            fail(std::string("no variable ") + name);
        return id;
    }
    int m_id = 0;
};

// Position along the bin's border, counter-clockwise from the south-west corner: 0..1 on the
// south side, 1..2 east, 2..3 north, 3..4 west.
double borderPosition(const std::array<double, 2> &p, int side)
{
    switch (side) {
    case 0:
        return p[0];
    case 1:
        return 1 + p[1];
    case 2:
        return 2 + (1 - p[0]);
    default:
        return 3 + (1 - p[1]);
    }
}

const std::array<std::array<double, 2>, 4> kCorners = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

// Whether position c lies strictly inside the counter-clockwise arc from a to b.
bool onArc(double a, double b, double c)
{
    if (b < a)
        b += 4;
    if (c < a)
        c += 4;
    return c > a && c < b;
}

struct Crossing
{
    double t;
    int segment;
    bool start;
};

int mismatches = 0;

// The rings of one level in one bin: its closed segments, and its open ones joined along
// the parts of the border that lie inside that level.
void closeRings(const std::vector<const Segment *> &segments, const std::array<int, 4> &corners,
                int level, std::vector<std::vector<std::array<double, 2>>> &out)
{
    std::vector<Crossing> crossings;
    for (int i = 0; i < int(segments.size()); ++i) {
        const Segment &s = *segments[i];
        if (s.entry == 4) {
            out.push_back(s.points);
            continue;
        }
        crossings.push_back({borderPosition(s.points.front(), s.entry), i, true});
        crossings.push_back({borderPosition(s.points.back(), s.exit), i, false});
    }
    if (crossings.empty()) {
        int inside = 0;
        for (int c : corners)
            inside += c >= level;
        if (inside != 0 && inside != 4)
            ++mismatches;
        if (inside >= 2)
            out.push_back({kCorners.begin(), kCorners.end()});
        return;
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing &a, const Crossing &b) { return a.t < b.t; });
    const int n = int(crossings.size());
    // Arc k runs from crossing k to crossing k + 1; insides alternate from one arc to the next.
    // The first arc holding a corner says where the alternation starts.
    int anchor = -1;
    bool anchorInside = false;
    for (int k = 0; k < n && anchor < 0; ++k)
        for (int c = 0; c < 4; ++c)
            if (onArc(crossings[k].t, crossings[(k + 1) % n].t, c)) {
                anchor = k;
                anchorInside = corners[c] >= level;
                break;
            }
    if (anchor < 0)
        fail("a bin whose border has no corner between its crossings");
    std::vector<bool> arcInside(n);
    for (int k = 0; k < n; ++k)
        arcInside[(anchor + k) % n] = ((k % 2) == 0) == anchorInside;
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < 4; ++c)
            if (onArc(crossings[k].t, crossings[(k + 1) % n].t, c) &&
                arcInside[k] != (corners[c] >= level))
                ++mismatches;

    std::vector<int> startAt(segments.size(), -1), endAt(segments.size(), -1);
    for (int k = 0; k < n; ++k)
        (crossings[k].start ? startAt : endAt)[crossings[k].segment] = k;
    std::vector<bool> used(segments.size(), false);
    for (int first = 0; first < int(segments.size()); ++first) {
        if (used[first] || segments[first]->entry == 4)
            continue;
        std::vector<std::array<double, 2>> ring;
        int seg = first;
        bool forward = true;
        for (int guard = 0; guard <= int(segments.size()); ++guard) {
            used[seg] = true;
            const auto &pts = segments[seg]->points;
            if (forward)
                ring.insert(ring.end(), pts.begin(), pts.end());
            else
                ring.insert(ring.end(), pts.rbegin(), pts.rend());
            const int k = forward ? endAt[seg] : startAt[seg];
            // Leave along the inside arc that touches this crossing, taking its corners.
            int next;
            if (arcInside[k]) {
                next = (k + 1) % n;
                for (int step = 1; step <= 4; ++step) {
                    const int c = (int(std::floor(crossings[k].t)) + step) % 4;
                    if (onArc(crossings[k].t, crossings[next].t, c))
                        ring.push_back(kCorners[c]);
                }
            } else {
                next = (k + n - 1) % n;
                for (int step = 0; step < 4; ++step) {
                    const int c = (int(std::ceil(crossings[k].t)) - step + 8) % 4;
                    if (onArc(crossings[next].t, crossings[k].t, c))
                        ring.push_back(kCorners[c]);
                }
            }
            seg = crossings[next].segment;
            forward = crossings[next].start;
            if (seg == first && forward)
                break;
            if (used[seg]) {
                ++mismatches;
                break;
            }
        }
        out.push_back(std::move(ring));
    }
}

void put32(std::FILE *f, std::uint32_t v)
{
    const unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                std::uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void putFloat(std::FILE *f, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(f, bits);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        fail("usage: CoastlinePack <binned file> <output>");
    const NetCdf nc(argv[1]);
    const int binMinutes = nc.scalar("Bin_size_in_minutes");
    const int binsX = nc.scalar("N_bins_in_360_longitude_range");
    const int bins = nc.scalar("N_bins_in_file");
    const int segmentCount = nc.scalar("N_segments_in_file");
    const int pointCount = nc.scalar("N_points_in_file");
    if (binMinutes <= 0 || binsX <= 0 || bins <= 0 || segmentCount < 0 || pointCount < 0)
        fail("implausible header");
    const double binDegrees = binMinutes / 60.0;

    const auto nodes = nc.shorts("Embedded_node_levels_in_a_bin", bins);
    const auto perBin = nc.shorts("N_segments_in_a_bin", bins);
    const auto firstSegment = nc.ints("Id_of_first_segment_in_a_bin", bins);
    const auto info = nc.ints("Embedded_npts_levels_exit_entry_for_a_segment", segmentCount);
    const auto firstPoint = nc.ints("Id_of_first_point_in_a_segment", segmentCount);
    const auto dx = nc.shorts("Relative_longitude_from_SW_corner_of_bin", pointCount);
    const auto dy = nc.shorts("Relative_latitude_from_SW_corner_of_bin", pointCount);

    std::vector<Ring> rings;
    for (int b = 0; b < bins; ++b) {
        const double west = (b % binsX) * binDegrees;
        const double south = 90 - (b / binsX + 1) * binDegrees;
        const auto node = std::uint16_t(nodes[b]);
        // Corner levels, south-west first, counter-clockwise.
        const std::array<int, 4> corners = {(node >> 9) & 7, (node >> 6) & 7, (node >> 3) & 7,
                                            node & 7};
        std::vector<Segment> segments;
        for (int i = 0; i < perBin[b]; ++i) {
            const int s = firstSegment[b] + i;
            if (s < 0 || s >= segmentCount)
                fail("segment out of range");
            const auto v = std::uint32_t(info[s]);
            Segment seg{int((v >> 6) & 7), int((v >> 3) & 7), int(v & 7), {}};
            // Level 6 is Antarctica's grounding line, the alternative to its ice front
            // (level 1), which is what the map shows.
            if (seg.level < 1 || seg.level > 4)
                continue;
            const int count = int(v >> 9);
            if (firstPoint[s] < 0 || firstPoint[s] + count > pointCount || count < 2)
                fail("points out of range");
            for (int p = 0; p < count; ++p)
                seg.points.push_back({std::uint16_t(dx[firstPoint[s] + p]) / 65535.0,
                                      std::uint16_t(dy[firstPoint[s] + p]) / 65535.0});
            segments.push_back(std::move(seg));
        }
        for (int level = 1; level <= 4; ++level) {
            std::vector<const Segment *> ofLevel;
            for (const Segment &s : segments)
                if (s.level == level)
                    ofLevel.push_back(&s);
            std::vector<std::vector<std::array<double, 2>>> closed;
            closeRings(ofLevel, corners, level, closed);
            for (const auto &r : closed) {
                Ring ring{std::uint8_t(level), {}};
                for (const auto &p : r)
                    ring.points.push_back(
                        {float(west + p[0] * binDegrees), float(south + p[1] * binDegrees)});
                if (ring.points.size() >= 3)
                    rings.push_back(std::move(ring));
            }
        }
    }
    if (mismatches > 0)
        std::fprintf(stderr, "CoastlinePack: %d bins whose corners disagree with their shores\n",
                     mismatches);

    std::FILE *f = std::fopen(argv[2], "wb");
    if (!f)
        fail(std::string("cannot write ") + argv[2]);
    std::fwrite("KVCOAST1", 1, 8, f);
    put32(f, std::uint32_t(rings.size()));
    std::size_t total = 0;
    for (const Ring &r : rings) {
        const unsigned char head[4] = {r.level, 0, 0, 0};
        std::fwrite(head, 1, 4, f);
        put32(f, std::uint32_t(r.points.size()));
        for (const Point &p : r.points) {
            putFloat(f, p.lon);
            putFloat(f, p.lat);
        }
        total += r.points.size();
    }
    if (std::fclose(f) != 0)
        fail(std::string("cannot write ") + argv[2]);
    std::printf("CoastlinePack: %zu rings, %zu points\n", rings.size(), total);
    return 0;
}
