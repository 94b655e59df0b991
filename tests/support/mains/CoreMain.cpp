#include "support/TestEnvironment.h"

#include "expr/Evaluador.h"
#include "model/study/Estudi.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vexaldrin::test::InstallTestEnvironment();
    // The record filter runs on the expression language, as in the programs.
    const TScopedRecordConditionFactory recordFilter(&NewRecordFilterCondition);
    return RUN_ALL_TESTS();
}
