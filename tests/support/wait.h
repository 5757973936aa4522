// Running the event loop until a signal arrives or an object is gone, in headless tests.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSignalSpy>

namespace orlenta::test {

// Long enough for any step of a headless test; a test that passes never waits it out.
inline constexpr int default_wait_ms = 5000;

// Runs the event loop until `spy` has recorded its signal, at most `timeout_ms`; whether it has.
inline bool wait_for(QSignalSpy& spy, int timeout_ms = default_wait_ms) {
  return !spy.isEmpty() || spy.wait(timeout_ms);
}

// Runs the event loop, deferred deletions included, until `object` is gone.
template <typename T>
bool wait_until_destroyed(const QPointer<T>& object, int timeout_ms = default_wait_ms) {
  if (object.isNull()) {
    return true;
  }
  QSignalSpy destroyed(object.data(), &QObject::destroyed);
  return wait_for(destroyed, timeout_ms) || object.isNull();
}

}  // namespace orlenta::test
