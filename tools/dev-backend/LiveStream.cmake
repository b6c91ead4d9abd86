# The live-stream endpoint of the development backend and its scenarios.
target_sources(DevBackendLib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LiveStreamEndpoint.h
  ${CMAKE_CURRENT_LIST_DIR}/LiveStreamEndpoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreFlightStreamEndpoint.h
  ${CMAKE_CURRENT_LIST_DIR}/PreFlightStreamEndpoint.cpp
)
qt_add_resources(DevBackendLib "dev-backend-live-scenarios"
  PREFIX /dev-backend
  BASE ${CMAKE_CURRENT_LIST_DIR}
  FILES
    ${CMAKE_CURRENT_LIST_DIR}/scenarios/v1-cards.jsonl
    ${CMAKE_CURRENT_LIST_DIR}/scenarios/v2-guidance.jsonl
    ${CMAKE_CURRENT_LIST_DIR}/scenarios/auto-end.jsonl
    ${CMAKE_CURRENT_LIST_DIR}/scenarios/help.jsonl
    ${CMAKE_CURRENT_LIST_DIR}/scenarios/server-end.jsonl
)
