#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of objects that need an event loop without windows.
int main(int argc, char** argv)
{
    QCoreApplication aplicacao(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
