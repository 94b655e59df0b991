#pragma once

// The executor's statistics: the entry of the cache of column statistics, and the factory of the
// record conditions the conditional statistics evaluate.

#include "expr/CodComp.h"
#include "expr/Funciones.h"
#include "model/study/Estudi.h"
#include "platform/ScopedService.h"

#include <QString>

#include <cstdint>

// How the conditional statistics (COND.MEDIA and the like) compile their condition and tell
// whether it holds on a record. By default the condition is compiled as "RESULT:=" + condition
// + ";" on a compiler of its own; an empty factory brings that default back. Gives back the
// factory installed before.
TRecordConditionFactory SetStatisticsConditionFactory(TRecordConditionFactory factory);
// Installs a factory for the lifetime of the guard.
using TScopedStatisticsConditionFactory =
    vexaldrin::ScopedService<&SetStatisticsConditionFactory>;

// Column statistics of one variable, over the selected records, under one condition (empty for
// the plain column statistics).
struct TEstadisticas
{
    std::int32_t Variable = -1;
    QString Condition;
    double Count = 0;
    double Mean = 0;
    double StdDev = 0;
    double Sum = 0;
    double Maximum = MissingResult;
    double Minimum = 1e300;
    // The mean the standard deviation is centred on (Mean with its rounding corrected by the
    // second pass); the z-scores subtract it.
    double CorrectedMean = 0;
};
