#!/usr/bin/python3
"""An independent MQTT subscriber for the tests (paho): subscribes to a topic
filter and writes one JSON line per message received ({"topic", "payload",
"qos", "retain", "at": seconds since its start}). "ready" once the broker
granted the subscription. With --id the session is kept (clean session off),
and the client reconnects after an outage by itself.

    mqtt_watch.py PORT FILTER QOS [--id CLIENT_ID]
"""
import argparse
import json
import sys
import time

import paho.mqtt.client as mqtt

parser = argparse.ArgumentParser()
parser.add_argument("port", type=int)
parser.add_argument("filter")
parser.add_argument("qos", type=int)
parser.add_argument("--id", default="")
args = parser.parse_args()

start = time.monotonic()
client = mqtt.Client(client_id=args.id, clean_session=not args.id)
client.reconnect_delay_set(min_delay=1, max_delay=1)
announced = False


def on_connect(c, userdata, flags, rc):
    if rc == 0:
        c.subscribe(args.filter, args.qos)


def on_subscribe(c, userdata, mid, granted):
    global announced
    if not announced:
        announced = True
        print("ready", flush=True)


def on_message(c, userdata, message):
    line = {"topic": message.topic, "payload": message.payload.decode("utf-8", "replace"),
            "qos": message.qos, "retain": bool(message.retain), "at": time.monotonic() - start}
    print(json.dumps(line), flush=True)


client.on_connect = on_connect
client.on_subscribe = on_subscribe
client.on_message = on_message
client.connect("127.0.0.1", args.port, keepalive=5)
try:
    client.loop_forever(retry_first_connection=True)
except KeyboardInterrupt:
    pass
sys.exit(0)
