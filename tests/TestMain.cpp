#include <QCoreApplication>

#include <gtest/gtest.h>

#include "process/ProgramEnd.h"

int main(int argc, char** argv) {
    int rc = 0;
    {
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    return corvex::ProgramEnd::Finish(rc);
}
