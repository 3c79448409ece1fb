#include "mesh/triangle_mesh.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "base/worker_pool.h"

namespace quorvelid {

Point3 triangle_cross(Point3 a, Point3 b, Point3 c) noexcept {
  const Point3 e1 = b - a;
  const Point3 e2 = c - a;
  return {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
}

void TriangleMesh::compute_normals() {
  std::vector<Point3> acc(vertices.size(), Point3{0.0, 0.0, 0.0});
  for (const auto& t : triangles) {
    const Point3 n = triangle_cross(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
    for (std::uint32_t i : t) acc[i] = acc[i] + n;
  }
  for (Point3& n : acc) n = normalize_or_zero(n);
  normals = std::move(acc);
}

double TriangleMesh::area() const {
  // A fixed grain: the cut of the list depends only on its length.
  constexpr std::size_t kGrain = 4096;
  return WorkerPool::deterministic_sum(triangles.size(), kGrain, [this](std::size_t k) {
    const auto& t = triangles[k];
    const Point3 c = triangle_cross(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
    return 0.5 * std::sqrt((c.x * c.x + c.y * c.y) + c.z * c.z);
  });
}

void append_plain_number(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "inf" : "-inf";
    return;
  }
  if (std::signbit(v)) out += '-';
  const double a = std::fabs(v);
  if (a == 0.0) {
    out += '0';
    return;
  }
  // Shortest digits that read back to the same value, as d.ddde±x.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  const char* p = buf;
  char digits[20];
  int ndigits = 0;
  while (p < res.ptr && *p != 'e') {
    if (*p != '.') digits[ndigits++] = *p;
    ++p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
  // Value = 0.d1d2...dn * 10^(exponent + 1): `point` digits stand before the point.
  const int point = exponent + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(digits, static_cast<std::size_t>(ndigits));
  } else if (point >= ndigits) {
    out.append(digits, static_cast<std::size_t>(ndigits));
    out.append(static_cast<std::size_t>(point - ndigits), '0');
  } else {
    out.append(digits, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits + point, static_cast<std::size_t>(ndigits - point));
  }
}

std::string plain_number(double v) {
  std::string s;
  append_plain_number(s, v);
  return s;
}

namespace {

void append_triple(std::string& out, const char* tag, Point3 p) {
  out += tag;
  append_plain_number(out, p.x);
  out += ' ';
  append_plain_number(out, p.y);
  out += ' ';
  append_plain_number(out, p.z);
  out += '\n';
}

void append_index(std::string& out, std::uint64_t i) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, i);
  out.append(buf, res.ptr);
}

}  // namespace

std::string TriangleMesh::to_obj() const {
  std::string out;
  out.reserve(vertices.size() * 64 + triangles.size() * 40);
  for (const Point3& p : vertices) append_triple(out, "v ", p);
  if (normals) {
    for (const Point3& n : *normals) append_triple(out, "vn ", n);
    for (const auto& t : triangles) {
      out += 'f';
      for (std::uint32_t i : t) {
        out += ' ';
        append_index(out, std::uint64_t{i} + 1);
        out += "//";
        append_index(out, std::uint64_t{i} + 1);
      }
      out += '\n';
    }
  } else {
    for (const auto& t : triangles) {
      out += 'f';
      for (std::uint32_t i : t) {
        out += ' ';
        append_index(out, std::uint64_t{i} + 1);
      }
      out += '\n';
    }
  }
  return out;
}

std::string TriangleMesh::to_stl() const {
  std::string out;
  out.reserve(triangles.size() * 256 + 32);
  out += "solid mesh\n";
  for (const auto& t : triangles) {
    const Point3 a = vertices[t[0]];
    const Point3 b = vertices[t[1]];
    const Point3 c = vertices[t[2]];
    append_triple(out, "facet normal ", normalize_or_zero(triangle_cross(a, b, c)));
    out += "  outer loop\n";
    append_triple(out, "    vertex ", a);
    append_triple(out, "    vertex ", b);
    append_triple(out, "    vertex ", c);
    out += "  endloop\nendfacet\n";
  }
  out += "endsolid mesh\n";
  return out;
}

}  // namespace quorvelid
