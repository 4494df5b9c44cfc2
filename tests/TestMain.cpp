/*
 * Test program entry that runs every case inside a QCoreApplication.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "TestProgram.h"

int main(int argc, char** argv) {
    return corvex::test::RunTestProgram<QCoreApplication>(argc, argv);
}
