// Which events the report logs, as plain data: kept in scenes and the settings, applied by the
// event report.
#pragma once

namespace corvane {

// Which event groups are logged, and the clip counting of the clip tick.
struct ReportOptions {
  bool clip = false;
  bool temp = true;
  bool prot = true;
  bool on = true;
  bool umbralesZ = true;
  int clipCountThreshold = 1;   // 1..99
  int clipIntervalSeconds = 1;  // 1..99
  bool operator==(const ReportOptions&) const = default;
};

}  // namespace corvane
