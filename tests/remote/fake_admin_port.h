// An administration port that records what reaches it and answers with what the test set.
#pragma once

#include "remote/admin_port.h"

namespace corvane::test {

// Each action passes through call(), which appends a short text of its arguments to calls and
// returns refusal. Refusal is never cleared, so one value answers every later action until the
// test changes it.
class FakeAdminPort final : public remote::AdminPort {
 public:
  QString startScan(bool confirmed) override { return call(QStringLiteral("scan %1").arg(confirmed)); }
  // The read methods return fixed lists, or the progress and config fields a test fills in
  // beforehand.
  [[nodiscard]] remote::ScanProgress scanProgress() const override { return progress; }
  [[nodiscard]] remote::Configuration configuration() const override { return config; }
  QString applyConfiguration(const remote::ConfigEdit& edit) override {
    // The whole edit is kept so a test can check the fields that the recorded text leaves out.
    lastEdit = edit;
    // Only the row count and the ok flag go into the recorded text.
    return call(QStringLiteral("apply %1 ok=%2").arg(edit.rows.size()).arg(edit.ok));
  }
  QString cancelConfiguration() override { return call(QStringLiteral("cancel")); }
  [[nodiscard]] QStringList sceneNames() const override { return {"Show A", "Show B"}; }
  QString saveScene(const QString& name, bool confirmed) override {
    return call(QStringLiteral("save %1 %2").arg(name).arg(confirmed));
  }
  QString loadScene(const QString& name) override { return call(QStringLiteral("load %1").arg(name)); }
  [[nodiscard]] std::vector<remote::PresetSlotInfo> presets() const override {
    return {{0, true, ""}, {1, false, "A"}};
  }
  QString savePreset(int slot, const QString& alias) override {
    return call(QStringLiteral("preset %1 %2").arg(slot).arg(alias));
  }
  [[nodiscard]] int startupOption() const override { return 7; }
  [[nodiscard]] QStringList startupOptionItems() const override { return {"Nothing", "Load S1"}; }
  QString setStartupOption(int value) override { return call(QStringLiteral("startup %1").arg(value)); }
  [[nodiscard]] QStringList reportLines(int count) const override {
    // Returns count copies of the same text, whatever lines a real report would hold.
    return QStringList(count, QStringLiteral("line"));
  }
  remote::ReportExport exportReport(QDate from, QDate to) override {
    // Both dates are recorded in ISO form (yyyy-MM-dd). The returned export is the same whatever
    // refusal holds, so refusal cannot make an export fail.
    call(QStringLiteral("export %1 %2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    return {{}, "events.csv", 1, 42};
  }

  // These are public so a test can read calls and lastEdit, and set refusal, progress and config
  // directly.
  QStringList calls;
  QString refusal;  // the next action's answer
  remote::ScanProgress progress;
  remote::Configuration config;
  remote::ConfigEdit lastEdit;

 private:
  QString call(const QString& what) {
    calls.append(what);
    return refusal;
  }
};

}  // namespace corvane::test
