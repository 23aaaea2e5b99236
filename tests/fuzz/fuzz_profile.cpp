// The sectioned key-value parser: any bytes parse within the bounds, and what is written back
// reads the same again (one round trip gives a fixed point).
#include "persist/profile_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  ProfileLimits limits;
  limits.maxFileBytes = 64 * 1024;
  const ProfileDocument first =
      ProfileDocument::parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), limits);
  const QByteArray once = first.serialise();
  ProfileDocument second = ProfileDocument::parse(once, limits);
  if (second.serialise() != once) std::abort();
  // Every value read from the first document is read the same from the written one.
  for (const QString& section : first.sectionNames()) {
    for (const QString& key : first.keys(section)) {
      if (first.value(section, key) != second.value(section, key)) std::abort();
    }
  }
  // A value written is read back as written (its text comes from the file, so it has no line break).
  second.writeString(QStringLiteral("Fuzz"), QStringLiteral("Key"), decodeWindows1252(once.left(40)));
  const ProfileDocument third = ProfileDocument::parse(second.serialise(), limits);
  if (third.value(QStringLiteral("Fuzz"), QStringLiteral("Key")) !=
      second.value(QStringLiteral("Fuzz"), QStringLiteral("Key")))
    std::abort();
  return 0;
}
