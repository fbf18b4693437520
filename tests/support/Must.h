#pragma once

#include <QTest>
#include <QtGlobal>
#include <utility>

#include "core/common/Result.h"

// The value of a step a test's set-up cannot go on without; its failure stops the test program
// with the failure's message.
template <typename T>
T Must(Result<T> result) {
  if (!result) qFatal("%s", qPrintable(result.Error()));
  return std::move(result).Value();
}

inline void Must(const Result<void>& result) {
  if (!result) qFatal("%s", qPrintable(result.Error()));
}

// Checks in a test that a step succeeded; a failure fails the test with the step's message.
#define QVERIFY_OK(expression)                                     \
  do {                                                             \
    const auto& step_outcome = (expression);                       \
    QVERIFY2(step_outcome.Ok(), qPrintable(step_outcome.Error())); \
  } while (false)
