# The heavy external headers, compiled once per build tree and reused by each
# of our targets (tx_project_target). GCC takes a precompiled header only when
# every macro it was built with is defined, and defined alike, where it is
# used, so the targets that build them carry only QtCore's definitions, which
# every target has. _REENTRANT, which libpulse's flags bring to the targets
# that link audio and which glibc's headers read, is defined for all.
add_compile_definitions(_REENTRANT)

set(TX_PRECOMPILED_HEADERS
  <algorithm> <chrono> <functional> <memory> <optional> <variant>
  <QObject> <QString> <QStringList> <QList> <QHash> <QVariant> <QDateTime> <QUrl> <QUuid>
  <QByteArray> <QJsonDocument> <QJsonObject> <QJsonArray> <QPointer> <QTimer> <QMutex> <QThread>
  <QNetworkAccessManager> <QNetworkReply>
  <QtQml/qqmlregistration.h> <QtQml/qqmlprivate.h> <QtQml/QQmlEngine>
  <QCoroTask> <tl/expected.hpp>)

function(tx_precompiled_target name)
  cmake_parse_arguments(ARG "" "" "HEADERS;INCLUDES_OF" ${ARGN})
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/Precompiled.cpp)
  target_link_libraries(${name} PRIVATE Qt6::Core)
  foreach(dependency IN LISTS ARG_INCLUDES_OF)
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${dependency},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

tx_precompiled_target(TxPrecompiled
  HEADERS ${TX_PRECOMPILED_HEADERS}
  INCLUDES_OF Qt6::Network Qt6::Qml QCoro6::Core tl::expected)

if(TX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  tx_precompiled_target(TxTestPrecompiled
    HEADERS ${TX_PRECOMPILED_HEADERS} <gtest/gtest.h> <gmock/gmock.h>
    INCLUDES_OF Qt6::Network Qt6::Qml QCoro6::Core tl::expected)
  # Every test links GoogleTest, whose definitions its headers read.
  target_link_libraries(TxTestPrecompiled PRIVATE GTest::gtest GTest::gmock)
  set(TX_TEST_OPTIMIZATION $<$<CONFIG:Release>:-O1>)
  target_compile_options(TxTestPrecompiled PRIVATE ${TX_TEST_OPTIMIZATION})
endif()

# Warnings and the precompiled headers for a target built from our own
# sources. TESTS marks test code (it links GoogleTest): it takes the tests'
# headers and, in Release, -O1, which builds it faster; the code under test
# keeps the build type's optimisation. At -O1 GCC 12 reports uninitialised
# reads inside std::optional that cannot happen, so that warning is off there.
function(tx_project_target target)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(CMAKE_UNITY_BUILD)
    # A batch includes each source, so GCC takes a type in a source's
    # anonymous namespace for one a header would give every includer.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(ARG_TESTS)
    target_compile_options(${target} PRIVATE ${TX_TEST_OPTIMIZATION} -Wno-maybe-uninitialized)
    target_precompile_headers(${target} REUSE_FROM TxTestPrecompiled)
  else()
    target_precompile_headers(${target} REUSE_FROM TxPrecompiled)
  endif()
endfunction()
