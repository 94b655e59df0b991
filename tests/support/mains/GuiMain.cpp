#include "support/TestEnvironment.h"

#include "expr/Evaluador.h"
#include "model/study/Estudi.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vexaldrin::test::InstallTestEnvironment();
    // The record filter runs on the expression language, as in the programs.
    const TScopedRecordConditionFactory recordFilter(&NewRecordFilterCondition);
    return RUN_ALL_TESTS();
}
